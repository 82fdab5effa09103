/*
 * Maps a collection's index file and checks its header, section table and a sample of entries
 * once. It then serves term, posting, field, structure and key lookups straight from the mapped
 * bytes. Every lookup goes through SectionReader or SectionBytes, which refuse a range that leaves
 * its section, so a bad offset in the file becomes a false return. Open must succeed before any
 * other call, and after that the reader never changes. PostingCursor walks one term's documents,
 * checking each gap and count and the skip table at every block end, and decodes positions on
 * demand.
 */
#include "IndexReader.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include "IndexFormat.h"

namespace searchkit {

namespace {
// Field names are compared without regard to letter case.
bool SameFieldName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
    return true;
}
}  // namespace

// A file that cannot be mapped is Missing or Damaged, depending on the flag set by the open. A
// file that maps but fails Load is OldFormat when its first eight bytes are the format-1 magic,
// and Damaged otherwise. On failure the partly loaded reader is freed with the returned null.
std::shared_ptr<IndexReader> IndexReader::Open(const std::string& folder, OpenResult* result)
{
    // The constructor is private, so std::make_shared cannot reach it, while new inside a member
    // can.
    std::shared_ptr<IndexReader> r(new IndexReader);
    bool missing = false;
    if (!r->m_file.Open(folder + "\\" + kIndexFileName, &missing)) {
        *result = missing ? Missing : Damaged;
        return nullptr;
    }
    if (!r->Load()) {
        const bool old = r->m_file.Size() >= 8 && memcmp(r->m_file.Data(), kIndexMagicFormat1, 8) == 0;
        *result = old ? OldFormat : Damaged;
        return nullptr;
    }
    *result = Opened;
    return r;
}

// Checks run in order: magic, format, header counts, kit version, the bounds of every section, the
// exact sizes of the fixed-width tables, the meta section, and last the first and last entries of
// each table and of the documents and keys. Any failure returns false, and Open then discards the
// reader.
bool IndexReader::Load()
{
    ByteReader h(m_file.Data(), m_file.Size());
    std::string_view magic;
    uint32_t format, zero;
    if (!h.Bytes(8, &magic) || memcmp(magic.data(), kIndexMagic, 8) != 0) return false;
    if (!h.U32(&format) || format != kIndexFormat) return false;
    if (!h.U32(&m_kitVersion) || !h.U32(&m_docCount) || !h.U32(&m_termCount) || !h.U64(&m_words) ||
        !h.U32(&m_fieldTermCount) || !h.U32(&zero))
        return false;
    if (m_kitVersion != kKitVersion3 && m_kitVersion != kKitVersion2) return false;
    // Every collection holds a document, and words make terms.
    if (m_docCount == 0 || (m_termCount == 0) != (m_words == 0)) return false;
    for (int s = 0; s < SectionCount; ++s) {
        if (!h.U64(&m_sectionOffset[s]) || !h.U64(&m_sectionLength[s])) return false;
        // Each section must start after the header and end inside the file. The length is compared
        // with Size minus offset, so no sum can overflow.
        if (m_sectionOffset[s] < kHeaderSize || m_sectionOffset[s] > m_file.Size() ||
            m_sectionLength[s] > m_file.Size() - m_sectionOffset[s])
            return false;
    }
    // Fixed-width tables must match their counts exactly: for example, 10 terms need 440 bytes.
    // The 64-bit cast keeps the product from wrapping.
    if (m_sectionLength[SecTerms] != uint64_t(m_termCount) * kTermEntrySize) return false;
    if (m_sectionLength[SecFieldTerms] != uint64_t(m_fieldTermCount) * kTermEntrySize) return false;
    if (m_sectionLength[SecDocs] != uint64_t(m_docCount) * kDocEntrySize) return false;
    if (m_sectionLength[SecKeys] != uint64_t(m_docCount) * 4) return false;
    if (m_sectionLength[SecLengths] != uint64_t(m_docCount) * 4) return false;
    m_lengths = m_file.Data() + m_sectionOffset[SecLengths];

    ByteReader m = SectionReader(SecMeta, 0, m_sectionLength[SecMeta]);
    uint32_t len, fields;
    std::string_view text;
    if (!m.Varint(&len) || !m.Bytes(len, &text)) return false;
    m_title.assign(text);
    // More than 256 field names is taken as damage.
    if (!m.Varint(&fields) || fields > 256) return false;
    for (uint32_t f = 0; f < fields; ++f) {
        if (!m.Varint(&len) || !m.Bytes(len, &text)) return false;
        m_fieldNames.emplace_back(text);
    }

    // Tables that were wiped (zero bytes under an intact header) show in their first and last
    // entries; the reads below also refuse any single wiped entry they come upon.
    for (Table table : {BodyTerms, FieldTerms}) {
        const uint32_t count = TermCount(table);
        TermInfo first, last;
        // Term refuses an entry whose word length is 0. A strictly ascending first and last word
        // also rules out a table of identical entries.
        if (count > 0 && (!Term(table, 0, &first) || !Term(table, count - 1, &last) ||
                          (count > 1 && !(first.word < last.word))))
            return false;
    }
    uint64_t fo, so;
    uint32_t fl, words, sl, length, firstKey, lastKey;
    // Document 0 and the last document, which are the same document when there is one: each entry
    // must decode, and its word count must equal the count in SecLengths.
    for (uint32_t doc : {uint32_t(0), m_docCount - 1})
        if (!DocEntry(doc, &fo, &fl, &words, &so, &sl) || !DocWords(doc, &length) || length != words) return false;
    ByteReader k0 = SectionReader(SecKeys, 0, 4), k1 = SectionReader(SecKeys, uint64_t(m_docCount - 1) * 4, 4);
    // In a zeroed key table every entry names document 0, so distinct first and last entries are
    // required whenever there are two or more documents.
    return k0.U32(&firstKey) && k1.U32(&lastKey) && (m_docCount == 1 || firstKey != lastKey);
}

// Reads only the first 16 bytes with a plain file read, without mapping. The format-1 magic is
// tested first, since such a header would otherwise fail the format-2 magic and be reported as
// Damaged.
IndexReader::OpenResult IndexReader::KitVersionOf(const std::string& folder, uint32_t* kitVersion)
{
    FileHandle f(CreateFileA((folder + "\\" + kIndexFileName).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
    if (!f.Valid()) {
        const DWORD e = GetLastError();
        // Any other open error, a sharing violation for instance, is reported as Damaged.
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Missing : Damaged;
    }
    uint8_t header[16];
    DWORD got = 0;
    // A file shorter than 16 bytes is Damaged.
    if (!ReadFile(f.Get(), header, sizeof header, &got, nullptr) || got != sizeof header) return Damaged;
    if (memcmp(header, kIndexMagicFormat1, 8) == 0) return OldFormat;
    ByteReader h(header, sizeof header);
    std::string_view magic;
    uint32_t format;
    if (!h.Bytes(8, &magic) || memcmp(magic.data(), kIndexMagic, 8) != 0 || !h.U32(&format) ||
        format != kIndexFormat || !h.U32(kitVersion) ||
        (*kitVersion != kKitVersion3 && *kitVersion != kKitVersion2))
        return Damaged;
    return Opened;
}

// The offset is tested against the section length first, and the length against what remains, so
// nothing can overflow. For a 100-byte section, offset 90 with length 20 fails because 20 > 10.
ByteReader IndexReader::SectionReader(int section, uint64_t offset, uint64_t length) const
{
    if (offset > m_sectionLength[section] || length > m_sectionLength[section] - offset) {
        ByteReader bad;
        bad.Skip(1);  // an empty reader that has failed
        return bad;
    }
    return ByteReader(m_file.Data() + m_sectionOffset[section] + offset, size_t(length));
}

// Uses the same bounds rule as SectionReader. The caller gets a raw pointer and must stay within
// length bytes.
const uint8_t* IndexReader::SectionBytes(int section, uint64_t offset, uint64_t length) const
{
    if (offset > m_sectionLength[section] || length > m_sectionLength[section] - offset) return nullptr;
    return m_file.Data() + m_sectionOffset[section] + offset;
}

// Decodes one 44-byte entry and checks it against the file before anything uses it. The word must
// lie in SecStrings with a zero byte right after it. docs must be 1..DocCount, occurrences at
// least docs, and the positions at least one byte per occurrence.
bool IndexReader::Term(Table table, uint32_t index, TermInfo* t) const
{
    if (index >= TermCount(table)) return false;
    ByteReader r = SectionReader(table == BodyTerms ? SecTerms : SecFieldTerms, uint64_t(index) * kTermEntrySize,
                                 kTermEntrySize);
    uint32_t wordOffset;
    uint16_t wordLength, variants;
    if (!r.U32(&wordOffset) || !r.U16(&wordLength) || !r.U16(&variants) || !r.U32(&t->variantsOffset) ||
        !r.U32(&t->docs) || !r.U32(&t->occurrences) || !r.U64(&t->postingsOffset) || !r.U32(&t->postingsLength) ||
        !r.U64(&t->positionsOffset) || !r.U32(&t->positionsLength))
        return false;
    t->variants = variants;
    // The word and the zero byte behind it.
    const uint8_t* w = SectionBytes(SecStrings, wordOffset, uint64_t(wordLength) + 1);
    if (wordLength == 0 || !w || w[wordLength] != 0) return false;
    t->word = std::string_view(reinterpret_cast<const char*>(w), wordLength);
    if (t->docs == 0 || t->docs > m_docCount || t->occurrences < t->docs || t->positionsLength < t->occurrences)
        return false;
    // The smallest possible postings: the skip table when docs exceed 128, plus three one-byte
    // varints per document. For 300 documents that is 3 entries × 12 = 36 bytes plus 900, so at
    // least 936 bytes.
    const uint64_t skips = t->docs > kBlockDocs ? uint64_t((t->docs + kBlockDocs - 1) / kBlockDocs) * kSkipEntrySize : 0;
    return t->postingsLength >= skips + 3ull * t->docs &&
           SectionBytes(SecPostings, t->postingsOffset, t->postingsLength) &&
           SectionBytes(SecPositions, t->positionsOffset, t->positionsLength);
}

// A binary search over the sorted table. Each probe goes through Term, so a damaged entry met on
// the way yields false rather than a wrong index. string_view compares as unsigned bytes, the same
// order std::string gave the writer's sort.
bool IndexReader::LowerBound(Table table, std::string_view word, uint32_t* index) const
{
    uint32_t lo = 0, hi = TermCount(table);
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        TermInfo t;
        if (!Term(table, mid, &t)) return false;
        if (t.word < word) lo = mid + 1;
        else hi = mid;
    }
    *index = lo;
    return true;
}

// Variants lie one after another, each as a length byte, its bytes and a zero byte, so variant n
// is found by walking past the ones before it. The reader spans from variantsOffset to the end of
// SecStrings, and the min keeps that length from wrapping when the offset lies beyond the section.
bool IndexReader::Spelling(const TermInfo& term, uint32_t variant, std::string_view* word) const
{
    if (variant == 0) { *word = term.word; return true; }
    if (variant > term.variants) return false;
    ByteReader r = SectionReader(SecStrings, term.variantsOffset,
                                 m_sectionLength[SecStrings] - std::min<uint64_t>(term.variantsOffset, m_sectionLength[SecStrings]));
    std::string_view len, zero;
    for (uint32_t v = 1; v <= variant; ++v) {
        // Each pass overwrites *word, so after the last pass it holds the requested variant. Every
        // variant passed must end in its zero byte.
        if (!r.Bytes(1, &len) || !r.Bytes(uint8_t(len[0]), word) || !r.Bytes(1, &zero) || zero[0] != 0) return false;
    }
    return true;
}

int IndexReader::FieldNumber(std::string_view name) const
{
    // There are at most 256 names (Load refuses more), so a linear scan is used.
    for (size_t f = 0; f < m_fieldNames.size(); ++f)
        if (SameFieldName(m_fieldNames[f], name)) return int(f);
    return -1;
}

// The offsets and lengths come back unchecked here. Callers hand them to SectionReader, which
// refuses ranges outside SecFields or SecStructure.
bool IndexReader::DocEntry(uint32_t doc, uint64_t* fieldsOffset, uint32_t* fieldsLength, uint32_t* words,
                           uint64_t* structOffset, uint32_t* structLength) const
{
    if (doc >= m_docCount) return false;
    ByteReader r = SectionReader(SecDocs, uint64_t(doc) * kDocEntrySize, kDocEntrySize);
    uint32_t pages;
    // Every document holds its page map, one page at least, and its sentence and paragraph counts.
    return r.U64(fieldsOffset) && r.U32(fieldsLength) && r.U32(words) && r.U64(structOffset) &&
           r.U32(structLength) && r.U32(&pages) && *fieldsLength > 0 && *structLength >= 2 && pages > 0;
}

bool IndexReader::DocWords(uint32_t doc, uint32_t* words) const
{
    if (doc >= m_docCount) return false;
    // Only doc < m_docCount is checked, because Load verified that SecLengths holds exactly four
    // bytes per document.
    const uint8_t* p = m_lengths + size_t(doc) * 4;
    *words = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    return true;
}

// Parses the document's field records until its fields range is used up. A record whose number has
// no name in the meta section, or whose length runs past the range, ends the walk with false,
// after f has already seen the records before it.
template <class F>
bool IndexReader::ForEachField(uint32_t doc, F f) const
{
    uint64_t fo, so;
    uint32_t fl, words, sl;
    if (!DocEntry(doc, &fo, &fl, &words, &so, &sl)) return false;
    ByteReader r = SectionReader(SecFields, fo, fl);
    while (r.Ok() && !r.AtEnd()) {
        uint32_t id, len;
        std::string_view v;
        if (!r.Varint(&id) || !r.Varint(&len) || !r.Bytes(len, &v) || id >= m_fieldNames.size()) return false;
        f(id, v);
    }
    // A range outside SecFields gives a failed reader, so the loop never runs and the false comes
    // from here.
    return r.Ok();
}

bool IndexReader::Field(uint32_t doc, std::string_view name, std::string_view* value, bool* found) const
{
    *found = false;
    // On a false return, *value and *found may already reflect fields read before the damage.
    return ForEachField(doc, [&](uint32_t id, std::string_view v) {
        if (SameFieldName(m_fieldNames[id], name)) {
            *value = v;  // the last value of a field counts
            *found = true;
        }
    });
}

bool IndexReader::FieldValues(uint32_t doc, std::vector<std::string_view>* values) const
{
    // A field the document lacks stays an empty view, the same as a field stored with an empty
    // value.
    values->assign(m_fieldNames.size(), std::string_view());
    return ForEachField(doc, [&](uint32_t id, std::string_view v) { (*values)[id] = v; });
}

// Reads two lists in turn, sentences then paragraphs, each as a count followed by gaps from the
// previous start; the first gap is the first start itself. Starts must rise strictly and stay
// below the document's word count. For example, count 3 with gaps 0, 5, 7 gives starts 0, 5, 12,
// which needs at least 13 words.
bool IndexReader::Structure(uint32_t doc, std::vector<uint32_t>* sentences,
                            std::vector<uint32_t>* paragraphs) const
{
    uint64_t fo, so;
    uint32_t fl, words, sl;
    if (!DocEntry(doc, &fo, &fl, &words, &so, &sl)) return false;
    ByteReader r = SectionReader(SecStructure, so, sl);
    for (std::vector<uint32_t>* starts : {sentences, paragraphs}) {
        uint32_t count;
        // Each gap takes at least one byte, so a count above the bytes left is damage. This also
        // bounds the reserve.
        if (!r.Varint(&count) || count > words || count > r.Left()) return false;
        starts->clear();
        starts->reserve(count);
        uint32_t at = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t gap;
            // The 64-bit sum catches gaps that would wrap past 2^32.
            if (!r.Varint(&gap) || (i > 0 && gap == 0) || uint64_t(at) + gap >= words) return false;
            at += gap;
            starts->push_back(at);
        }
    }
    return true;
}

// A binary search over the key table, which lists document numbers ordered by folded key. Each
// probe fetches that document's VdkVgwKey and folds ASCII A-Z to lower case, and a document
// without the field compares as the empty string. A match still moves hi left, so among equal keys
// the first in table order is returned.
bool IndexReader::FindKey(std::string_view folded, uint32_t* doc, bool* found) const
{
    *found = false;
    uint32_t lo = 0, hi = m_docCount;
    std::string key;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2, d;
        ByteReader r = SectionReader(SecKeys, uint64_t(mid) * 4, 4);
        std::string_view v;
        bool has;
        if (!r.U32(&d) || !Field(d, "VdkVgwKey", &v, &has)) return false;
        key.assign(v.data(), has ? v.size() : 0);
        // Only A-Z are folded; other bytes compare as stored.
        for (char& c : key) c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        if (key < folded) {
            lo = mid + 1;
        } else {
            if (key == folded) { *doc = d; *found = true; }
            hi = mid;
        }
    }
    return true;
}

}  // namespace searchkit

namespace searchkit {

// Resolves both byte ranges once. A range outside its section, or a term with no documents, leaves
// the cursor failed, so Next and SkipTo return false at once. A term with more than 128 documents
// starts with ceil(docs/128) skip entries and its document data begins after them: 300 documents
// give 3 entries, or 36 bytes.
PostingCursor::PostingCursor(const IndexReader& index, const TermInfo& term)
    : m_docCount(index.DocCount()), m_docs(term.docs), m_variants(term.variants)
{
    const uint8_t* postings = index.SectionBytes(SecPostings, term.postingsOffset, term.postingsLength);
    m_positions = index.SectionBytes(SecPositions, term.positionsOffset, term.positionsLength);
    m_positionsLength = term.positionsLength;
    if (!postings || !m_positions || m_docs == 0) {
        Fail();
        return;
    }
    size_t skipBytes = 0;
    if (m_docs > kBlockDocs) {
        m_blocks = (m_docs + kBlockDocs - 1) / kBlockDocs;
        skipBytes = size_t(m_blocks) * kSkipEntrySize;
        if (skipBytes > term.postingsLength) {
            Fail();
            return;
        }
        m_skips = postings;
    }
    m_dataStart = m_data = postings + skipBytes;
    m_dataEnd = postings + term.postingsLength;
}

namespace {
uint32_t U32At(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

// Decodes one record (gap, count, position bytes) and checks it before the cursor takes it. The
// document must exist and rise strictly, each occurrence needs at least one position byte, and the
// range must stay inside the term's positions. Documents' positions lie back to back, so the new
// range starts where the previous one ended.
bool PostingCursor::Next()
{
    if (m_index >= m_docs) return false;
    uint32_t gap, count, bytes;
    if (!ReadVarint(m_data, m_dataEnd, &gap) || !ReadVarint(m_data, m_dataEnd, &count) ||
        !ReadVarint(m_data, m_dataEnd, &bytes))
        return Fail();
    if (m_index > 0 && gap == 0) return Fail();
    // The first gap is the document number itself: gaps 5, 3, 10 give documents 5, 8, 18.
    const uint64_t doc = (m_index == 0 ? 0 : uint64_t(m_doc)) + gap;
    const uint64_t at = uint64_t(m_positionsAt) + m_positionsBytes;
    if (doc >= m_docCount || count == 0 || bytes < count || at + bytes > m_positionsLength) return Fail();
    m_doc = uint32_t(doc);
    m_count = count;
    m_positionsAt = uint32_t(at);
    m_positionsBytes = bytes;
    ++m_index;
    // At the end of a block the skip table must agree with what was read.
    if (m_skips && (m_index % kBlockDocs == 0 || m_index == m_docs)) {
        // The entry of the block just completed: at m_index 128 it is entry 0, and at the last
        // document of a 300-document term (m_index 300) it is entry 2.
        const uint8_t* e = m_skips + size_t((m_index - 1) / kBlockDocs) * kSkipEntrySize;
        if (U32At(e) != m_doc || U32At(e + 4) != uint32_t(m_data - m_dataStart) ||
            U32At(e + 8) != m_positionsAt + m_positionsBytes)
            return Fail();
    }
    return true;
}

// Never moves backwards. Otherwise the skip table, when there is one, finds the first block from
// the current one whose last document reaches target. The cursor resumes at the end of the block
// before it, from that entry's document, data offset and positions offset, and Next scans forward
// from there.
bool PostingCursor::SkipTo(uint32_t target)
{
    // Already at or past target, the cursor stays, and the answer is whether it is still sound.
    if (m_index > 0 && m_doc >= target) return m_index <= m_docs && m_ok;
    if (m_skips) {
        // The first block from the current one whose last document reaches the target.
        uint32_t block = m_index == 0 ? 0 : (m_index - 1) / kBlockDocs;
        uint32_t lo = block, hi = m_blocks;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (U32At(m_skips + size_t(mid) * kSkipEntrySize) < target) lo = mid + 1;
            else hi = mid;
        }
        // No block ends at or beyond target, so no later document can reach it. The cursor is put
        // at its end without being marked failed.
        if (lo == m_blocks) {
            m_index = m_docs;
            return false;
        }
        // Jumps only forward, to a block past the current one whose start (lo × 128) lies beyond
        // the documents already read. For example, at m_index 10 with target in block 3, the
        // cursor resumes at ordinal 384 with m_doc set to block 2's last document.
        if (lo > block && lo > 0 && lo * kBlockDocs > m_index) {
            // Continue from the end of the block before it.
            const uint8_t* e = m_skips + size_t(lo - 1) * kSkipEntrySize;
            const uint32_t last = U32At(e), dataEnd = U32At(e + 4), positionsEnd = U32At(e + 8);
            // The entry is checked before use: its document must exist and not go back, and its
            // offsets may not point before what was read or past the data or positions.
            if (last >= m_docCount || (m_index > 0 && last < m_doc) || dataEnd > size_t(m_dataEnd - m_dataStart) ||
                m_dataStart + dataEnd < m_data || positionsEnd > m_positionsLength ||
                positionsEnd < m_positionsAt + m_positionsBytes)
                return Fail();
            m_index = lo * kBlockDocs;
            m_doc = last;
            m_data = m_dataStart + dataEnd;
            m_positionsAt = positionsEnd;
            // With zero bytes at positionsEnd, Next places the next document's positions right
            // after the skipped block's, and its gap counts from m_doc.
            m_positionsBytes = 0;
        }
    }
    while (Next())
        if (m_doc >= target) return true;
    return false;
}

}  // namespace searchkit
