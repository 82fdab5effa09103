/*
 * Converts the index file between bytes and tags. FormatIndex writes the magic, the record count
 * and, for each tag, its definition and entries. ParseIndex reads them back into IndexContents,
 * also accepts the stale mark in place of the magic, and checks every length before using it.
 */
#include "IndexFormat.h"
#include <string_view>
#include "ByteReader.h"
#include "ByteWriter.h"

namespace dbase {

namespace {
const char kMagic[] = "TDX1";
const size_t kMagicSize = 4;

// A text is a 16-bit length followed by its bytes; the reader fails when either part is cut short.
void Text(searchkit::ByteWriter& w, const std::string& s)
{
    w.U16(uint16_t(s.size()));
    w.Bytes(s);
}

bool Text(searchkit::ByteReader& r, std::string* s)
{
    uint16_t n;
    std::string_view v;
    if (!r.U16(&n) || !r.Bytes(n, &v)) return false;
    s->assign(v.data(), v.size());
    return true;
}
}  // namespace

const char kStaleIndexMark[4] = {'T', 'D', 'X', '0'};

std::vector<uint8_t> FormatIndex(const std::vector<Tag>& tags, uint32_t recordCount)
{
    std::vector<uint8_t> out;
    searchkit::ByteWriter w(out);
    w.Bytes(std::string_view(kMagic, kMagicSize));
    w.U32(recordCount);
    w.U32(uint32_t(tags.size()));
    for (const Tag& t : tags) {
        Text(w, t.Def().name);
        Text(w, t.Def().expression);
        Text(w, t.Def().filter);
        out.push_back(t.Def().unique ? 1 : 0);
        out.push_back(t.Def().descending ? 1 : 0);
        // ParseIndex splits the entries by this length, so each key written must be exactly
        // KeyLength bytes.
        w.U32(uint32_t(t.KeyLength()));
        w.U32(uint32_t(t.Entries().size()));
        for (const TagEntry& e : t.Entries()) {
            w.Bytes(e.key);
            w.U32(e.record);
        }
    }
    return out;
}

bool ParseIndex(const uint8_t* data, size_t size, IndexContents* out)
{
    searchkit::ByteReader r(data, size);
    std::string_view magic;
    uint32_t tagCount;
    IndexContents c;
    if (!r.Bytes(kMagicSize, &magic)) return false;
    // A stale index is still parsed in full; it is only flagged as not current.
    if (magic == std::string_view(kStaleIndexMark, sizeof kStaleIndexMark)) c.current = false;
    else if (magic != std::string_view(kMagic, kMagicSize)) return false;
    if (!r.U32(&c.recordCount) || !r.U32(&tagCount)) return false;
    for (uint32_t i = 0; i < tagCount; ++i) {
        StoredTag t;
        std::string_view flags;
        uint32_t count;
        if (!Text(r, &t.def.name) || !Text(r, &t.def.expression) || !Text(r, &t.def.filter)) return false;
        if (!r.Bytes(2, &flags) || !r.U32(&t.keyLength) || !r.U32(&count)) return false;
        t.def.unique = flags[0] != 0;
        t.def.descending = flags[1] != 0;
        // Each entry takes the key and 4 bytes: a count the bytes left cannot hold is damage.
        if (uint64_t(count) * (uint64_t(t.keyLength) + 4) > r.Left()) return false;
        t.entries.reserve(count);
        for (uint32_t k = 0; k < count; ++k) {
            std::string_view key;
            uint32_t record;
            if (!r.Bytes(t.keyLength, &key) || !r.U32(&record)) return false;
            t.entries.push_back(TagEntry{std::string(key), record});
        }
        c.tags.push_back(std::move(t));
    }
    // Trailing bytes also reject the file; out is replaced only once everything has parsed.
    if (!r.AtEnd()) return false;
    *out = std::move(c);
    return true;
}

}  // namespace dbase
