// The kit's exported operations: argument checks, then the session, collection and search
// objects do the work. No exception leaves an operation.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include "IndexCache.h"
#include "KitSearch.h"

using namespace searchkit;

namespace {

// Written into every result block the kit hands out and cleared when the block is taken back, so
// TakeBack can tell one of its own live blocks from any other pointer the caller passes.
const uint32_t kTagBlock = 0x42534B31;

template <class Arg>
bool RecordOk(const Arg* a)
{
    // A record is accepted only when it is present, its argSize equals the size of the record this
    // code was built with, and its version is VDK_VERSION; otherwise the caller gets
    // VdkErrBadRecord before any other field is read.
    return a != nullptr && a->argSize == sizeof(Arg) && a->version == VDK_VERSION;
}

// Results handed out to the caller: the public record first, what it points to behind it.
struct CollectionInfoBlock : VdkCollectionInfo {
    // The tag sits after the public record, so the layout the caller reads is unchanged; only the
    // kit reads the tag, through the derived type.
    uint32_t tag = kTagBlock;
    // These own the characters that the public title and path pointers point to, so those pointers
    // stay valid exactly as long as the block.
    std::string titleText, pathText;
};

struct BatchBlock : _VdkBatch {
    uint32_t tag = kTagBlock;
    // Pointers into this string are taken only once it is complete, since each append may move its
    // buffer.
    std::string texts;  // every value, each followed by a zero byte
    // One pointer per value, row by row and field by field within a row, then a closing null;
    // values points at its data.
    std::vector<char*> pointers;
};

struct DocReadBlock : VdkDocReadResult {
    uint32_t tag = kTagBlock;
    std::string name;
    std::string bytes;
};

// Its hit nodes follow it in the same allocation: one allocation a document however many hits.
struct DocOccBlock : VdkDocOccResult {
    uint32_t tag = kTagBlock;
    size_t capacity = 0;  // the hit nodes that fit behind it
    // Keeps the reader, and so its mapped file, alive while the caller holds the hit words; a kept
    // block drops it.
    std::shared_ptr<const IndexReader> index;  // the hits' words lie in its mapped file

    // A block with room for at least the given hit nodes.
    static std::unique_ptr<DocOccBlock> New(size_t hits)
    {
        // The class's own operator new adds room for the nodes: for 100 hits it asks for
        // sizeof(DocOccBlock) + 100 * sizeof(VdkHit) bytes.
        std::unique_ptr<DocOccBlock> b(new (hits) DocOccBlock);
        b->capacity = hits;
        return b;
    }
    // The nodes start right after the block; the static_assert below keeps them aligned.
    VdkHit* Nodes() { return reinterpret_cast<VdkHit*>(this + 1); }
    static void* operator new(size_t size, size_t hits) { return ::operator new(size + hits * sizeof(VdkHit)); }
    // Called only when the constructor throws, as the match of operator new(size_t, size_t).
    static void operator delete(void* p, size_t) { ::operator delete(p); }   // when construction fails
    static void operator delete(void* p) { ::operator delete(p); }
};
// With the size a multiple of VdkHit's alignment, this + 1 is aligned for VdkHit whenever the
// block itself is.
static_assert(sizeof(DocOccBlock) % alignof(VdkHit) == 0, "the hit nodes follow the block aligned");

// A walk through the results asks for one hit list after another, each freed before the next:
// the last block freed is kept, without its index, and handed out again while its room suffices.
class KeptDocOccBlock {
public:
    // Frees a block still kept when the holder is destroyed; the temporary unique_ptr owns it and
    // deletes it.
    ~KeptDocOccBlock() { std::unique_ptr<DocOccBlock>(m_block.exchange(nullptr)); }

    std::unique_ptr<DocOccBlock> Take(size_t hits)
    {
        // The exchange empties the slot atomically, so two threads never receive the same block.
        std::unique_ptr<DocOccBlock> b(m_block.exchange(nullptr));
        if (b && b->capacity >= hits) {
            // TakeBack cleared the tag when the block came back, so it is set again before the
            // block is handed out.
            b->tag = kTagBlock;
            return b;
        }
        // A block too small is freed when b leaves scope. Room is never below 64 nodes: a first
        // call for 10 hits gets 64, a later call for 50 reuses it, a call for 100 gets a new
        // block.
        return DocOccBlock::New(std::max(hits, kLeastNodes));
    }
    void Give(std::unique_ptr<DocOccBlock> b)
    {
        // Blocks above 4096 nodes are freed, not kept, so the one kept block stays bounded.
        if (b->capacity > kMostNodes) return;
        // A kept block must not hold an index and, with it, a mapped file.
        b->index.reset();
        DocOccBlock* none = nullptr;
        // Stored only when no block is kept; otherwise b keeps ownership and frees this block on
        // return.
        if (m_block.compare_exchange_strong(none, b.get())) b.release();
    }

private:
    static const size_t kLeastNodes = 64;
    static const size_t kMostNodes = 4096;
    std::atomic<DocOccBlock*> m_block{nullptr};
};

KeptDocOccBlock& KeptOccurrences()
{
    // Built on first use; local static initialisation is thread-safe in C++11 and later.
    static KeptDocOccBlock kept;
    return kept;
}

template <class Public>
void StampHeader(Public* p)
{
    // The cast limits the clearing to the public record, leaving the derived block's tag and its
    // constructed strings or vectors untouched.
    memset(static_cast<Public*>(p), 0, sizeof(Public));
    p->argSize = sizeof(Public);
    p->version = VDK_VERSION;
}

// Takes a result back from the caller: false when it is none the kit handed out.
template <class Block, class Public>
bool TakeBack(Public* p, std::unique_ptr<Block>* block)
{
    // argSize is checked through the public type before the pointer is cast to the block type.
    if (!p || p->argSize != sizeof(Public)) return false;
    Block* b = static_cast<Block*>(p);
    if (b->tag != kTagBlock) return false;
    // Cleared before ownership is taken, so a block that comes back to KeptDocOccBlock fails this
    // check until Take sets the tag again.
    b->tag = 0;
    block->reset(b);
    return true;
}

template <class Block, class Public>
VdkError FreeBlock(Public* p)
{
    std::unique_ptr<Block> b;
    // b goes out of scope on return and frees the block.
    return TakeBack(p, &b) ? VdkSuccess : VdkErrBadHandle;
}

template <class F>
VdkError Guarded(F f)
{
    // Every exported operation runs its work here, so no exception crosses the extern "C"
    // boundary: bad_alloc becomes VdkErrNoMemory and any other exception VdkErrFail.
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return VdkErrNoMemory;
    } catch (...) {
        return VdkErrFail;
    }
}

}  // namespace

extern "C" {

VdkError kitOpenSession(VdkSession* session, VdkSessionNewArg* arg)
{
    if (!session) return VdkErrBadArgument;
    *session = nullptr;
    if (!RecordOk(arg)) return VdkErrBadRecord;
    return Guarded([&] {
        std::unique_ptr<_VdkSession> s(new _VdkSession);
        if (arg->home) s->home = arg->home;
        *session = s.release();
        return VdkError(VdkSuccess);
    });
}

VdkError kitCloseSession(VdkSession session)
{
    if (!Alive(session, kTagSession)) return VdkErrBadHandle;
    session->tag = kTagDead;
    // Collections outlive their session; with a null session, kitCloseCollection skips the slot
    // update.
    for (VdkCollection c : session->slots)
        if (c) c->session = nullptr;  // its own close frees it
    delete session;
    return VdkSuccess;
}

VdkError kitOpenCollection(VdkSession session, VdkCollection* collection, VdkCollectionOpenArg* arg)
{
    if (!collection) return VdkErrBadArgument;
    *collection = nullptr;
    if (!Alive(session, kTagSession)) return VdkErrBadHandle;
    if (!RecordOk(arg)) return VdkErrBadRecord;
    if (!arg->path || !*arg->path) return VdkErrBadArgument;
    return Guarded([&] {
        // Slots are only appended, and a closed collection leaves a null slot, so this limit
        // counts every collection opened during the session's life.
        if (session->slots.size() >= _VdkSession::kMaxCollections) return VdkError(VdkErrFail);
        IndexReader::OpenResult result;
        std::shared_ptr<IndexReader> index = OpenCachedIndex(arg->path, &result);
        // Missing maps to VdkErrNoCollection, OldFormat to VdkErrOldIndex, and any other failure
        // to VdkErrDamaged.
        if (!index)
            return VdkError(result == IndexReader::Missing     ? VdkErrNoCollection
                            : result == IndexReader::OldFormat ? VdkErrOldIndex
                                                               : VdkErrDamaged);
        // The style file tells a 3.x collection; one whose style file and index disagree on the
        // kit version is not whole.
        const DWORD style = GetFileAttributesA((std::string(arg->path) + "\\" + kStyleFileName).c_str());
        // A directory with the style file's name does not count as a style file.
        const bool hasStyle = style != INVALID_FILE_ATTRIBUTES && !(style & FILE_ATTRIBUTE_DIRECTORY);
        // A style file without a version 3 index, or a version 3 index without a style file, is
        // reported as damaged.
        if (hasStyle != (index->KitVersion() == kKitVersion3)) return VdkError(VdkErrDamaged);
        std::unique_ptr<_VdkCollection> c(new _VdkCollection);
        c->session = session;
        // The collection's position in slots; doc ids carry it, and close uses it to clear the
        // slot.
        c->slot = uint32_t(session->slots.size());
        c->path = arg->path;
        c->index = index;
        session->slots.push_back(c.get());
        *collection = c.release();
        return VdkError(VdkSuccess);
    });
}

VdkError kitCloseCollection(VdkCollection collection)
{
    if (!Alive(collection, kTagCollection)) return VdkErrBadHandle;
    collection->tag = kTagDead;
    if (collection->session && collection->slot < collection->session->slots.size())
        collection->session->slots[collection->slot] = nullptr;
    delete collection;
    return VdkSuccess;
}

VdkError kitCollectionInfo(VdkCollection collection, VdkCollectionGetInfoArg* arg, VdkCollectionInfo** info)
{
    if (!info) return VdkErrBadArgument;
    *info = nullptr;
    if (!Alive(collection, kTagCollection)) return VdkErrBadHandle;
    if (!RecordOk(arg)) return VdkErrBadRecord;
    return Guarded([&] {
        CollectionInfoBlock* b = new CollectionInfoBlock;
        // The explicit type argument clears only the public record, not the strings that follow
        // it.
        StampHeader<VdkCollectionInfo>(b);
        b->titleText = collection->index->Title();
        b->pathText = collection->path;
        // The pointers are set after the strings have their final contents and point into the
        // block's own storage.
        b->title = b->titleText.c_str();
        b->path = b->pathText.c_str();
        b->docCount = int32_t(collection->index->DocCount());
        b->termCount = int32_t(collection->index->TermCount());
        b->ready = 1;
        *info = b;
        return VdkError(VdkSuccess);
    });
}

VdkError kitFreeCollectionInfo(VdkCollectionInfo* info)
{
    return FreeBlock<CollectionInfoBlock>(info);
}

VdkError kitCollectionVersion(const char* path, int32_t* kitVersion)
{
    if (!path || !*path || !kitVersion) return VdkErrBadArgument;
    *kitVersion = 0;
    return Guarded([&] {
        // A cached index whose file is unchanged answers without reading the file; otherwise
        // KitVersionOf reads the version from the path and caches nothing.
        if (std::shared_ptr<IndexReader> kept = FindCachedIndex(path)) {
            *kitVersion = int32_t(kept->KitVersion());
            return VdkError(VdkSuccess);
        }
        uint32_t version = 0;
        switch (IndexReader::KitVersionOf(path, &version)) {
        case IndexReader::Opened: *kitVersion = int32_t(version); return VdkError(VdkSuccess);
        case IndexReader::Missing: return VdkError(VdkErrNoCollection);
        case IndexReader::OldFormat: return VdkError(VdkErrOldIndex);
        default: return VdkError(VdkErrDamaged);
        }
    });
}

VdkError kitNewQueryParser(VdkSession session, VdkQParser* parser, VdkQParserNewArg* arg)
{
    if (!parser) return VdkErrBadArgument;
    *parser = nullptr;
    if (!Alive(session, kTagSession)) return VdkErrBadHandle;
    if (!RecordOk(arg)) return VdkErrBadRecord;
    return Guarded([&] {
        std::unique_ptr<_VdkQParser> p(new _VdkQParser);
        p->languageId = arg->languageId;
        p->wordOperator = arg->wordOperator;
        p->phraseOperator = arg->phraseOperator;
        p->nearLimit = arg->nearLimit;
        *parser = p.get();
        // The session owns the parser, so the handle stays valid until the session is closed.
        session->parsers.push_back(std::move(p));
        return VdkError(VdkSuccess);
    });
}

VdkError kitNewSearch(VdkSession session, VdkSearch* search, VdkSearchNewArg* arg)
{
    if (!search) return VdkErrBadArgument;
    *search = nullptr;
    if (!Alive(session, kTagSession)) return VdkErrBadHandle;
    if (!RecordOk(arg)) return VdkErrBadRecord;
    // A null parser is accepted; a non-null one must be live.
    if (arg->parser && !Alive(arg->parser, kTagParser)) return VdkErrBadHandle;
    return Guarded([&] {
        std::unique_ptr<_VdkSearch> s(new _VdkSearch);
        s->session = session;
        VdkError e = s->Run(arg->query, arg->sortSpec, arg->maxDocs);
        // On failure s frees the unfinished search and *search stays null.
        if (e != VdkSuccess) return e;
        *search = s.release();
        return VdkError(VdkSuccess);
    });
}

VdkError kitFreeSearch(VdkSearch search)
{
    if (!Alive(search, kTagSearch)) return VdkErrBadHandle;
    search->tag = kTagDead;
    delete search;
    return VdkSuccess;
}

VdkError kitSearchInfo(VdkSearch search, VdkSearchGetInfoArg* arg, VdkSearchInfo** info)
{
    if (!info) return VdkErrBadArgument;
    *info = nullptr;
    if (!Alive(search, kTagSearch)) return VdkErrBadHandle;
    if (!RecordOk(arg)) return VdkErrBadRecord;
    *info = &search->info;
    return VdkSuccess;
}

VdkError VdkSearchNthtoDocId(VdkSearch search, int32_t index, VdkDocId* docId, int32_t)
{
    if (!docId) return VdkErrBadArgument;
    if (!Alive(search, kTagSearch)) return VdkErrBadHandle;
    // Index range checked against the search's result count before any work.
    if (index < 0 || size_t(index) >= search->Count()) return VdkErrNoSuchDoc;
    return Guarded([&] {
        const _VdkSearch::Entry e = search->At(size_t(index));
        *docId = _VdkSession::MakeDocId(e.slot, e.doc);
        return VdkError(VdkSuccess);
    });
}

VdkError kitBatchRead(VdkSession session, VdkBatchReadArg* arg, VdkBatch* batch)
{
    if (!batch) return VdkErrBadArgument;
    *batch = nullptr;
    if (!Alive(session, kTagSession)) return VdkErrBadHandle;
    if (!RecordOk(arg)) return VdkErrBadRecord;
    VdkSearch search = arg->search;
    // A search may be read only through the session that created it.
    if (!Alive(search, kTagSearch) || search->session != session) return VdkErrBadHandle;
    if (arg->firstRow < 0 || arg->rowCount < 0 || arg->numFields < 0) return VdkErrBadArgument;
    if (arg->numFields > 0 && !arg->fieldNames) return VdkErrBadArgument;
    for (int f = 0; f < arg->numFields; ++f)
        if (!arg->fieldNames[f]) return VdkErrBadArgument;
    return Guarded([&] {
        std::unique_ptr<BatchBlock> b(new BatchBlock);
        StampHeader<_VdkBatch>(b.get());
        size_t first = size_t(arg->firstRow);
        size_t total = search->Count();
        // Rows are clamped to what remains: firstRow 90, rowCount 20 and 100 results give 10 rows;
        // firstRow 120 gives 0.
        size_t rows = first >= total ? 0 : std::min<size_t>(size_t(arg->rowCount), total - first);
        // numRows is 16 bits, so at most 0x7FFF rows are returned.
        rows = std::min<size_t>(rows, 0x7FFF);  // the row count is 16 bits
        const size_t fields = size_t(arg->numFields);
        std::vector<size_t> offsets;
        offsets.reserve(rows * fields);
        std::vector<std::string_view> values;
        for (size_t r = 0; r < rows; ++r) {
            VdkError e = search->RowTexts(search->At(first + r), arg->fieldNames, fields, &values);
            if (e != VdkSuccess) return e;
            for (std::string_view v : values) {
                offsets.push_back(b->texts.size());
                // Each value is copied with a zero byte after it, so the result does not depend on
                // where the views pointed.
                b->texts.append(v);
                b->texts.push_back('\0');
            }
        }
        b->pointers.reserve(offsets.size() + 1);
        // Taken only now, when texts can no longer move.
        for (size_t offset : offsets) b->pointers.push_back(&b->texts[offset]);
        b->pointers.push_back(nullptr);
        b->numRows = int16_t(rows);
        b->numFields = int16_t(fields);
        b->firstRow = arg->firstRow;
        b->values = b->pointers.data();
        *batch = b.release();
        return VdkError(VdkSuccess);
    });
}

VdkError kitFreeBatch(VdkBatch batch)
{
    return FreeBlock<BatchBlock>(batch);
}

VdkError VdkDocRead(VdkSession session, VdkDocReadArg* arg, VdkDocReadResult** result)
{
    if (!result) return VdkErrBadArgument;
    *result = nullptr;
    if (!Alive(session, kTagSession)) return VdkErrBadHandle;
    if (!RecordOk(arg)) return VdkErrBadRecord;
    if (!arg->fieldName) return VdkErrBadArgument;
    return Guarded([&] {
        uint32_t doc;
        VdkCollection c = session->CollectionOf(arg->docId, &doc);
        if (!c) return VdkError(VdkErrNoSuchDoc);
        std::string_view v;
        bool found;
        // false from Field means the index could not be read (VdkErrDamaged); found false means
        // the document lacks the field.
        if (!c->index->Field(doc, arg->fieldName, &v, &found)) return VdkError(VdkErrDamaged);
        if (!found) return VdkError(VdkErrNoSuchField);
        std::unique_ptr<DocReadBlock> b(new DocReadBlock);
        StampHeader<VdkDocReadResult>(b.get());
        b->name = arg->fieldName;
        // Copied into the block; valueLength comes from the copy's size, so zero bytes inside the
        // value are counted.
        b->bytes.assign(v);
        b->docId = arg->docId;
        b->fieldName = b->name.c_str();
        b->valueLength = int32_t(b->bytes.size());
        b->value = b->bytes.c_str();
        *result = b.release();
        return VdkError(VdkSuccess);
    });
}

VdkError kitFreeDocRead(VdkDocReadResult* result)
{
    return FreeBlock<DocReadBlock>(result);
}

VdkError kitDocOccurrences(VdkSession session, VdkDocOccArg* arg, VdkDocOccResult** result)
{
    if (!result) return VdkErrBadArgument;
    *result = nullptr;
    if (!Alive(session, kTagSession)) return VdkErrBadHandle;
    if (!RecordOk(arg)) return VdkErrBadRecord;
    VdkSearch search = arg->search;
    if (!Alive(search, kTagSearch) || search->session != session) return VdkErrBadHandle;
    if (arg->resultIndex < 0 || size_t(arg->resultIndex) >= search->Count()) return VdkErrNoSuchDoc;
    return Guarded([&] {
        const _VdkSearch::Entry e = search->At(size_t(arg->resultIndex));
        const Hit* hits = nullptr;
        size_t count = 0;
        VdkError err = search->Hits(e, &hits, &count);
        if (err != VdkSuccess) return err;
        // With occFlags zero only numHits is filled and no nodes are built, though Take still
        // returns a block with room for at least 64 nodes.
        const size_t nodeCount = arg->occFlags != 0 ? count : 0;
        std::unique_ptr<DocOccBlock> b = KeptOccurrences().Take(nodeCount);
        StampHeader<VdkDocOccResult>(b.get());
        b->docId = _VdkSession::MakeDocId(e.slot, e.doc);
        b->resultIndex = arg->resultIndex;
        b->numHits = int32_t(count);
        if (nodeCount > 0) {
            // The words point into this collection's mapped file, so the block keeps its reader
            // alive.
            b->index = search->indexes[e.slot];
            VdkHit* nodes = b->Nodes();
            std::string_view word;
            for (size_t i = 0; i < count; ++i) {
                // A word often comes again with the next hit in the same spelling.
                if (i == 0 || hits[i].term != hits[i - 1].term || hits[i].variant != hits[i - 1].variant) {
                    err = search->HitWord(e, hits[i], &word);
                    if (err != VdkSuccess) return err;
                }
                VdkHit& n = nodes[i];
                memset(&n, 0, sizeof n);
                // The nodes form a list in hit order; the last node's next is null.
                n.next = i + 1 < count ? &nodes[i + 1] : nullptr;
                n.offset = hits[i].position;
                n.word = word.data();
                // The word length is stored in 16 bits.
                n.length = uint16_t(word.size());
            }
            b->hits = nodes;
        }
        *result = b.release();
        return VdkError(VdkSuccess);
    });
}

VdkError kitFreeDocOccurrences(VdkDocOccResult* result)
{
    std::unique_ptr<DocOccBlock> b;
    if (!TakeBack(result, &b)) return VdkErrBadHandle;
    // The block goes back to the single kept block, which reuses it for the next hit list or frees
    // it.
    KeptOccurrences().Give(std::move(b));
    return VdkSuccess;
}

}  // extern "C"
