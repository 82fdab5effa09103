// A document server's services over collections of generated documents, for the fake document
// server's handler: the server message, the collection list, document counts, result pages (every
// document matches every query, except that a query holding "nothing" finds none) and document
// details.
#pragma once
#include "FakeDocServer.h"
#include <functional>
#include <map>
#include <string>
#include <vector>

// The range field of a document-bytes request ("FIRST-LAST", both counted from 0), and the bytes
// of a document that it names.
struct ByteRange {
    size_t first = 0, last = 0;
    explicit ByteRange(const std::string& field);
    std::string Of(const std::string& bytes) const { return bytes.substr(first, last - first + 1); }
};

struct FakeSearchLibrary {
    std::map<std::string, int> documents;   // collection name -> documents that match
    std::string collectionList = "[127.0.0.1];10243;manuals;manuals;Product manuals;[127.0.0.1];10243;notes;notes;Notes;";
    std::string serverMessage = "Welcome\n\nto the server";
    // The revisions the documents spread over: document i has revision "A" + (7 i mod revisions),
    // so that neighbours differ.
    int revisions = 1;
    DWORD pageDelayMs = 0;
    bool failPages = false;                 // result pages end without a reply
    std::function<void()> onFirstPage;      // called on the server's thread as a first page is asked for

    ScriptedReply Answer(const RecordedRequest& r);
    // The text's fields between ";" (the last one is what follows the last ";").
    static std::vector<std::string> Fields(const std::string& text);
};

// ---- replies that mislead or are damaged
// The body of a whole reply, without its 80-byte header.
std::string ReplyBody(const ScriptedReply& reply);
// A result page (a body) with another total in front and only its first n rows.
std::string WithTotalAndRows(const std::string& page, const std::string& total, int n);
