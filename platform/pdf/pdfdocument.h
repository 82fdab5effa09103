// A PDF file's objects as producers write them: classic and stream cross-reference sections
// followed from the newest back through /Prev (the newest definition of an object wins),
// linearized files, objects packed into compressed object streams, streams decoded through
// their filters and, for a file encrypted by the standard security handler with the empty user
// password, strings and streams decrypted. A file whose cross-reference data is missing or
// wrong is rebuilt by scanning its objects and said to be damaged, as is one whose chain of
// sections leads back into itself or runs past the 1,024 sections followed.
//
// Any bytes are safe to pass: for a file of N bytes the time stays linear in N and the memory
// held at most N x 16 and 128 MB. Every read is bounded; objects are read when first asked for
// and kept, the values kept holding together at most N x 8 and 48 MB (past that, the items of
// arrays and dictionaries are let go and the file is called damaged); reference chains, objects
// read inside the reading of others (a /Length that refers on) and object streams inside object
// streams are cut at a fixed depth; each stream is decoded once while the decoded streams kept
// fit their budget, a decode that fails is not tried again, and every byte a decode produces
// counts against the document's budget of decoding work. The
// search for where streams and objects end is one pass over the file. Bytes before the "%PDF"
// header do not count: offsets are taken from the header, as writers that prepend data expect.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdfcrypt.h"
#include "pdfvalue.h"

namespace pdf {

// Decoded bytes one stream may give.
constexpr size_t kMaxStreamBytes = 64u << 20;

class Document {
public:
    enum class Access {
        Open,          // not encrypted, or opened with the empty user password
        NeedsPassword, // encrypted for a user password other than the empty one
        Unsupported,   // encrypted by a handler or cipher this reader does not know
        Damaged,       // the encryption dictionary is broken: its values cannot be right
    };

    // The bytes must outlive the document.
    Document(const char* data, size_t size);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Access access() const { return access_; }
    // The cross-reference data was missing or wrong (the objects were found by scanning), or
    // values were let go: more than a file of this size can hold in memory.
    bool Damaged() const { return damaged_ || valuesCut_; }
    // A value read so far nests deeper than kMaxNesting.
    bool TooDeep() const { return tooDeep_; }

    // The trailer: the newest section's keys first, older ones filling in.
    const Value& Trailer() const { return trailer_; }
    // Object n; null when the file defines none (a null value when it cannot be read).
    const Value* Object(int n);
    // v itself, or the object it refers to (followed through chains of references); a
    // reference to a missing object gives a null value.
    const Value& Resolve(const Value& v);
    // The decoded bytes of the stream that v refers to; null when it is no stream, a filter
    // is not decoded, or it would give more than limit bytes. A stream cut short by damage
    // gives what can be decoded. All decodes of a document together produce at most 16 times
    // the file's size and a fixed amount, so that time stays linear in the file's length; the
    // decoded streams are kept (and given again without a decode) while they fit the file's
    // size and a fixed amount. cutAtLimit: a stream that would give more than limit bytes gives
    // its first limit bytes instead (not kept: asked for again, it is decoded again).
    std::shared_ptr<const std::string> Stream(const Value& v, size_t limit = kMaxStreamBytes, bool cutAtLimit = false);
    // The same, copied into out; false where Stream gives null.
    bool StreamData(const Value& v, std::string& out, size_t limit = kMaxStreamBytes);

private:
    struct Entry {
        enum Kind : unsigned char { Free, Plain, Packed } kind = Free;
        int generation = 0;
        size_t offset = 0;      // Plain: the object's "N G obj"; Packed: its container's
        int container = 0;      // Packed: the object stream
        int index = 0;          // Packed: its place in the stream
    };
    struct StreamAt {
        size_t start = 0, length = 0;
        int generation = 0;
    };
    struct Pack;
    // What the decode of a stream gave: its bytes, or the limit it failed under (0: always).
    struct Decoded {
        std::shared_ptr<const std::string> bytes;
        bool failed = false;
        size_t failedLimit = 0;
    };
    // The positions of "endstream", "endobj" and "trailer" in the file, found in one pass when
    // first needed.
    struct KeywordIndex {
        bool built = false;
        std::vector<size_t> endstream, endobj, trailer;
    };

    bool ReadCrossReferences(size_t offset);
    bool ReadSection(size_t offset, size_t& prev, bool& hasPrev);
    bool ReadTableSection(size_t i);
    bool ReadStreamSection(size_t offset, Value& dict);
    bool EntriesPointAtTheirObjects() const;
    void MergeTrailer(const Value& dict, bool newerWins);
    void Rebuild();
    void FindCatalogue();
    void SetUpEncryption();
    bool ParseObjectAt(size_t offset, int number, Value& out, StreamAt* stream);
    bool ReadPacked(const Entry& e, int number, Value& out);
    std::shared_ptr<Pack> LoadPack(int container);
    std::shared_ptr<Pack> ReadPack(int container);
    bool RawStream(int number, const Value& dict, std::string& out, size_t limit);
    void SetStream(int number, const StreamAt& at);
    void Keep(int number, const std::shared_ptr<const std::string>& bytes);
    bool AddEntry(int number, const Entry& e);
    // The first position at or after from of a keyword the index holds; npos when none.
    size_t NextKeyword(const std::vector<size_t> KeywordIndex::*list, size_t from);
    void DecryptStrings(Value& v, int number, int generation);
    // Takes what the values a lexer kept hold from the document's budget.
    void Charge(const Lexer& lex);
    size_t ObjectHeaderAt(size_t at, int& number, int& generation) const;

    const char* d_;
    size_t n_;
    std::unordered_map<int, Entry> xref_;
    std::unordered_map<int, Value> cache_;
    std::unordered_map<int, StreamAt> streams_;
    std::unordered_set<int> loading_;
    std::unordered_set<int> unreadable_;   // objects whose definition could not be read
    std::unordered_map<int, std::shared_ptr<Pack>> packs_;   // null: the container cannot be read
    std::unordered_map<int, Decoded> decoded_;
    size_t keptBytes_ = 0;      // decoded bytes kept in decoded_
    size_t decodeBudget_ = 0;   // decoded bytes the streams may still give
    size_t maxEntries_ = 0;     // cross-reference entries a file of this size may need
    size_t valueBudget_ = 0;    // memory the values read and kept may still hold (see HeldBytes)
    bool valuesCut_ = false;    // items or entries were let go for want of it
    size_t depthCuts_ = 0;      // objects left unread for the depth they were asked for at
    KeywordIndex keywords_;
    std::vector<std::pair<size_t, int>> scannedPacks_;   // object streams found by a rebuild
    int scannedCatalogue_ = 0;
    Value trailer_;
    bool damaged_ = false;
    bool tooDeep_ = false;
    Access access_ = Access::Open;
    std::unique_ptr<SecurityHandler> crypt_;
    int encryptObject_ = -1;
};

// A page of the page tree: its object number (0 for a page written in place) and dictionary.
struct PageRef {
    int number = 0;
    const Value* dict = nullptr;
};

// The dictionaries and arrays a walk through a tree of a document has taken, by the value they
// resolve to: each is taken once, written in place or referenced, however many paths lead to it.
class NodeSet {
public:
    // True the first time this dictionary or array (one the document holds) is met; false
    // after, and for any other value.
    bool First(const Value& resolved);

private:
    std::unordered_set<const void*> seen_;
};

// The pages in order, as the page tree of the catalogue leads to them: each node and each array
// of kids taken once, at most 64 levels deep and at most maxPages pages, so that a tree claiming
// more pages than it holds gives the pages it holds.
std::vector<PageRef> PageList(Document& doc, size_t maxPages = 1000000);

} // namespace pdf
