// The kit's session, collection and query-parser objects behind the handles of searchkit.h.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "IndexReader.h"
#include "searchkit.h"

enum : uint32_t {
    kTagSession = 0x53534B31, kTagCollection = 0x43534B31, kTagParser = 0x50534B31,
    kTagSearch = 0x51534B31, kTagDead = 0
};

struct _VdkQParser {
    uint32_t tag = kTagParser;
    int32_t languageId = -1, wordOperator = 0, phraseOperator = 0, nearLimit = 0;
};

struct _VdkCollection {
    uint32_t tag = kTagCollection;
    VdkSession session = nullptr;
    uint32_t slot = 0;  // its number in the session, the top byte of its document identifiers
    std::string path;
    std::shared_ptr<searchkit::IndexReader> index;
};

// A session owns its query parsers; collections and searches are freed by their own calls.
// Document identifiers name the collection's slot in the session and the document in it.
struct _VdkSession {
    static const uint32_t kMaxCollections = 255;

    uint32_t tag = kTagSession;
    std::string home;
    std::vector<VdkCollection> slots;  // null where a collection was closed
    std::vector<std::unique_ptr<_VdkQParser>> parsers;

    ~_VdkSession();
    static VdkDocId MakeDocId(uint32_t slot, uint32_t doc) { return (slot << 24) | doc; }
    // The open collection and document of an identifier, or null.
    VdkCollection CollectionOf(VdkDocId id, uint32_t* doc) const;
};

template <class T>
bool Alive(const T* p, uint32_t tag)
{
    return p != nullptr && p->tag == tag;
}
