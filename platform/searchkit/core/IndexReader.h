// Read access to one collection's index file. The file is mapped once and shared read-only by
// every search; each read checks the numbers it takes from the file before it trusts them, and
// a read that finds them wrong reports the index as damaged (returns false).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "ByteReader.h"
#include "IndexFormat.h"
#include "MappedFile.h"

namespace searchkit {

struct TermInfo {
    std::string_view word;   // folded; a field term's begins with its field number
    uint32_t variants = 0;
    uint32_t variantsOffset = 0;
    uint32_t docs = 0;
    uint32_t occurrences = 0;
    uint64_t postingsOffset = 0;
    uint32_t postingsLength = 0;
    uint64_t positionsOffset = 0;
    uint32_t positionsLength = 0;
};

class IndexReader {
public:
    enum OpenResult { Opened, Missing, Damaged, OldFormat };
    enum Table { BodyTerms, FieldTerms };

    // Opens "index.dat" in the folder.
    static std::shared_ptr<IndexReader> Open(const std::string& folder, OpenResult* result);
    // The kit version in the header of the folder's index, read without opening the rest:
    // Opened, Missing (no index), OldFormat, or Damaged (a header of no known kit version).
    static OpenResult KitVersionOf(const std::string& folder, uint32_t* kitVersion);

    uint32_t DocCount() const { return m_docCount; }
    uint32_t TermCount() const { return m_termCount; }
    uint32_t TermCount(Table table) const { return table == BodyTerms ? m_termCount : m_fieldTermCount; }
    uint64_t Words() const { return m_words; }
    uint32_t KitVersion() const { return m_kitVersion; }
    const std::string& Title() const { return m_title; }
    // The stamp of the index file that was opened.
    const FileStamp& Stamp() const { return m_file.Stamp(); }

    bool Term(uint32_t index, TermInfo* term) const { return Term(BodyTerms, index, term); }
    bool Term(Table table, uint32_t index, TermInfo* term) const;
    // The first term whose (folded) word is not below the given one (TermCount when none).
    bool LowerBound(std::string_view folded, uint32_t* index) const { return LowerBound(BodyTerms, folded, index); }
    bool LowerBound(Table table, std::string_view word, uint32_t* index) const;
    // Variant 0 is the folded word itself; 1.. are the spellings kept with the term. The
    // spelling lies in the mapped file, followed by a zero byte.
    bool Spelling(const TermInfo& term, uint32_t variant, std::string_view* word) const;

    // The number of a text field by its name (letter case ignored), or -1.
    int FieldNumber(std::string_view name) const;

    bool DocWords(uint32_t doc, uint32_t* words) const;
    // *found is false when the document does not carry the field.
    bool Field(uint32_t doc, std::string_view name, std::string_view* value, bool* found) const;
    // Every field of the document by its number ("" where it has none).
    bool FieldValues(uint32_t doc, std::vector<std::string_view>* values) const;
    bool Structure(uint32_t doc, std::vector<uint32_t>* sentences, std::vector<uint32_t>* paragraphs) const;
    // The document whose VdkVgwKey, folded, equals the folded key.
    bool FindKey(std::string_view folded, uint32_t* doc, bool* found) const;

    // The bytes of a section range, or null when the range leaves the section.
    const uint8_t* SectionBytes(int section, uint64_t offset, uint64_t length) const;

private:
    IndexReader() = default;
    bool Load();
    ByteReader SectionReader(int section, uint64_t offset, uint64_t length) const;
    // Calls f(field number, value) for each field of the document as stored.
    template <class F>
    bool ForEachField(uint32_t doc, F f) const;
    bool DocEntry(uint32_t doc, uint64_t* fieldsOffset, uint32_t* fieldsLength, uint32_t* words,
                  uint64_t* structOffset, uint32_t* structLength) const;

    MappedFile m_file;
    uint64_t m_sectionOffset[SectionCount] = {};
    uint64_t m_sectionLength[SectionCount] = {};
    uint32_t m_kitVersion = 0, m_docCount = 0, m_termCount = 0, m_fieldTermCount = 0;
    uint64_t m_words = 0;
    const uint8_t* m_lengths = nullptr;  // u32 words per document
    std::string m_title;
    std::vector<std::string> m_fieldNames;
};

// Walks one term's postings: its documents in ascending order with their counts, jumping over
// blocks of documents with the skip table, and the positions of the current document on demand.
// A cursor that finds the postings damaged stops and reports it through Ok().
class PostingCursor {
public:
    PostingCursor() = default;
    PostingCursor(const IndexReader& index, const TermInfo& term);

    bool Ok() const { return m_ok; }
    // To the next document; false at the end (or when damaged).
    bool Next();
    // To the first document not below doc; false when there is none (or when damaged).
    bool SkipTo(uint32_t doc);
    uint32_t Doc() const { return m_doc; }
    uint32_t Count() const { return m_count; }
    uint32_t Docs() const { return m_docs; }
    // Calls sink(position, variant) for each occurrence in the current document, ascending;
    // positions must stay below limit. False when damaged.
    template <class Sink>
    bool Positions(uint32_t limit, Sink&& sink);

private:
    bool Fail() { m_ok = false; m_index = m_docs; return false; }
    bool ReadVarint(const uint8_t*& p, const uint8_t* end, uint32_t* v);

    const uint8_t* m_skips = nullptr;  // the skip table, when the term has one
    uint32_t m_blocks = 0;
    const uint8_t* m_dataStart = nullptr;
    const uint8_t* m_data = nullptr;
    const uint8_t* m_dataEnd = nullptr;
    const uint8_t* m_positions = nullptr;
    uint32_t m_positionsLength = 0;
    uint32_t m_docCount = 0;   // documents of the collection
    uint32_t m_docs = 0;       // documents of the term
    uint32_t m_variants = 0;
    uint32_t m_index = 0;      // the current document's ordinal in the postings, from 1; 0: not begun
    uint32_t m_doc = 0, m_count = 0;
    uint32_t m_positionsAt = 0, m_positionsBytes = 0;  // the current document's positions
    bool m_ok = true;
};

inline bool PostingCursor::ReadVarint(const uint8_t*& p, const uint8_t* end, uint32_t* v)
{
    if (p < end && *p < 0x80) {
        *v = *p++;
        return true;
    }
    uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (p == end) return false;
        const uint8_t b = *p++;
        if (shift == 28 && (b & 0x70)) return false;
        value |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            *v = value;
            return true;
        }
    }
    return false;
}

template <class Sink>
bool PostingCursor::Positions(uint32_t limit, Sink&& sink)
{
    if (!m_ok || m_index == 0 || m_index > m_docs) return false;
    const uint8_t* p = m_positions + m_positionsAt;
    const uint8_t* end = p + m_positionsBytes;
    uint32_t pos = 0;
    for (uint32_t k = 0; k < m_count; ++k) {
        uint32_t code, variant = 0;
        if (!ReadVarint(p, end, &code)) return Fail();
        const uint32_t step = code >> 1;
        if ((k > 0 && step == 0) || uint64_t(pos) + step >= limit) return Fail();
        pos += step;
        if ((code & 1) && (!ReadVarint(p, end, &variant) || variant == 0 || variant > m_variants)) return Fail();
        sink(pos, variant);
    }
    return p == end || Fail();
}

}  // namespace searchkit
