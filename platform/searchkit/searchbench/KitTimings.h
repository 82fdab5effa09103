// The kit calls that each search request makes, against one collection, one request per call:
// open the session and the collection, search, read what the request reads, free and close.
#pragma once
#include <string>
#include "searchkit.h"
#include "KitLibrary.h"

class KitTimings {
public:
    KitTimings(const KitLibrary& kit, std::string collectionPath) : m_kit(kit), m_path(std::move(collectionPath)) {}

    // Each returns false when a kit call fails; *figure tells what the request found.
    bool Count(int* found);                                                 // 5307
    bool FirstPage(const std::string& query, int* found, std::string* topKey);  // 5301, 100 rows by score
    bool WordPrefix(const std::string& prefix, int* words, int* hits);       // 5304
    bool PageOccurrences(const std::string& key, const std::string& query, int* pages);  // 5305
    bool HitList(const std::string& key, const std::string& query, int* hits);           // 5250

private:
    class Request;

    const KitLibrary& m_kit;
    std::string m_path;
};
