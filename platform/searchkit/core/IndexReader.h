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
    std::string_view word;   // folded
    uint32_t variants = 0;
    uint32_t variantsOffset = 0;
    uint32_t docs = 0;
    uint64_t postingsOffset = 0;
    uint32_t postingsLength = 0;
    uint32_t occurrences = 0;
};

class IndexReader {
public:
    enum OpenResult { Opened, Missing, Damaged };

    // Opens "index.dat" in the folder.
    static std::shared_ptr<IndexReader> Open(const std::string& folder, OpenResult* result);
    // The kit version in the header of the folder's index, read without opening the rest; false
    // when there is no index of this format.
    static bool KitVersionOf(const std::string& folder, uint32_t* kitVersion);

    uint32_t DocCount() const { return m_docCount; }
    uint32_t TermCount() const { return m_termCount; }
    uint64_t Words() const { return m_words; }
    uint32_t KitVersion() const { return m_kitVersion; }
    const std::string& Title() const { return m_title; }

    bool Term(uint32_t index, TermInfo* term) const;
    // The first term whose folded word is not below the given one (TermCount when none).
    bool LowerBound(std::string_view folded, uint32_t* index) const;
    // Variant 0 is the folded word itself; 1.. are the spellings kept with the term.
    bool Spelling(const TermInfo& term, uint32_t variant, std::string_view* word) const;

    // For every document of the term's postings, ascending: when want(doc), calls
    // begin(doc, occurrences) and then sink(doc, position, variant) for each occurrence,
    // positions ascending; other documents are skipped.
    template <class Want, class Begin, class Sink>
    bool ForEachPosting(const TermInfo& term, Want&& want, Begin&& begin, Sink&& sink) const;
    template <class Sink>
    bool ForEachPosting(const TermInfo& term, Sink&& sink) const
    {
        return ForEachPosting(term, [](uint32_t) { return true; }, [](uint32_t, uint32_t) {}, sink);
    }

    bool DocWords(uint32_t doc, uint32_t* words) const;
    // *found is false when the document does not carry the field.
    bool Field(uint32_t doc, std::string_view name, std::string_view* value, bool* found) const;
    bool Structure(uint32_t doc, std::vector<uint32_t>* sentences, std::vector<uint32_t>* paragraphs) const;
    // The document whose VdkVgwKey, folded, equals the folded key.
    bool FindKey(std::string_view folded, uint32_t* doc, bool* found) const;

private:
    IndexReader() = default;
    bool Load();
    ByteReader SectionReader(int section, uint64_t offset, uint64_t length) const;
    bool DocEntry(uint32_t doc, uint64_t* fieldsOffset, uint32_t* fieldsLength, uint32_t* words,
                  uint64_t* structOffset, uint32_t* structLength) const;

    MappedFile m_file;
    uint64_t m_sectionOffset[8] = {};
    uint64_t m_sectionLength[8] = {};
    uint32_t m_kitVersion = 0, m_docCount = 0, m_termCount = 0;
    uint64_t m_words = 0;
    std::string m_title;
    std::vector<std::string> m_fieldNames;
};

template <class Want, class Begin, class Sink>
bool IndexReader::ForEachPosting(const TermInfo& term, Want&& want, Begin&& begin, Sink&& sink) const
{
    ByteReader r = SectionReader(SecPostings, term.postingsOffset, term.postingsLength);
    if (!r.Ok()) return false;
    uint32_t doc = 0;
    for (uint32_t d = 0; d < term.docs; ++d) {
        uint32_t gap, count, words;
        if (!r.Varint(&gap) || !r.Varint(&count)) return false;
        if (d > 0 && gap == 0) return false;
        if (uint64_t(doc) + gap >= m_docCount) return false;
        doc += gap;
        if (count == 0 || count > r.Left()) return false;
        if (!want(doc)) {
            for (uint32_t k = 0; k < count; ++k) {
                uint32_t code, variant;
                if (!r.Varint(&code) || ((code & 1) && !r.Varint(&variant))) return false;
            }
            continue;
        }
        if (!DocWords(doc, &words) || count > words) return false;
        begin(doc, count);
        uint32_t pos = 0;
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t code, variant = 0;
            if (!r.Varint(&code)) return false;
            uint32_t step = code >> 1;
            if (k > 0 && step == 0) return false;
            if (uint64_t(pos) + step >= words) return false;
            pos += step;
            if (code & 1) {
                if (!r.Varint(&variant) || variant == 0 || variant > term.variants) return false;
            }
            sink(doc, pos, variant);
        }
    }
    return r.AtEnd();
}

}  // namespace searchkit
