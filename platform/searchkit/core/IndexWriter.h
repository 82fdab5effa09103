// Builds a collection's index in memory, document after document, and writes it as one file.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "TextLayout.h"

namespace searchkit {

// The text fields a document may carry, in the order the index numbers them; "PageMap" follows.
extern const char* const kDocumentFields[];
extern const int kDocumentFieldCount;

class IndexWriter {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    IndexWriter(uint32_t kitVersion, std::string title);

    // Adds one document: its text fields (names from kDocumentFields, others are refused) and
    // its laid-out body. The page map is made from the layout. Returns false with a reason when
    // a field is unknown or a page holds more words than a page map entry can count.
    bool AddDocument(const Fields& fields, const TextLayout& body, std::string* error);

    uint32_t Documents() const { return uint32_t(m_docs.size()); }
    uint64_t Words() const { return m_words; }

    // Writes "index.dat" into the folder (which must exist), through a temporary file, and for
    // the 3.x kit the style file beside it (for the 2.x kit it removes one).
    bool Write(const std::string& folder, std::string* error);

private:
    // A term of the bodies or of the text fields, its postings as they grow.
    struct Term {
        std::string word;                   // folded; a field term begins with its field number
        std::vector<std::string> variants;  // other spellings
        std::vector<uint8_t> docData;       // per document: gap, count, bytes of positions
        std::vector<uint8_t> positions;
        std::vector<uint32_t> skips;        // per finished block: last document, ends of data
        uint32_t lastDoc = 0;
        uint32_t docs = 0;
        uint32_t occurrences = 0;
    };
    struct Doc {
        uint64_t fieldsOffset; uint32_t fieldsLength; uint32_t words;
        uint64_t structureOffset; uint32_t structureLength; uint32_t pages;
    };
    struct Occurrence { uint32_t term; uint32_t position; uint32_t variant; };
    using TermIds = std::unordered_map<std::string, uint32_t>;

    uint32_t TermOf(std::string_view word, uint32_t* variant);
    static uint32_t FieldTermOf(std::vector<Term>& terms, TermIds& ids, const std::string& key);
    // Adds the document's occurrences (sorted by term, then position) to the terms' postings.
    static void AddPostings(std::vector<Term>& terms, uint32_t doc, const std::vector<Occurrence>& occurrences);
    void AddFieldTerms(uint32_t doc, const Fields& fields, const std::vector<int>& ids);
    static void WriteTerms(const std::vector<Term>& terms, std::vector<uint8_t>& strings, std::vector<uint8_t>& table,
                           std::vector<uint8_t>& postings, std::vector<uint8_t>& positions);
    std::vector<uint8_t> BuildImage() const;
    bool WriteStyleFile(const std::string& folder, std::string* error) const;

    uint32_t m_kitVersion;
    std::string m_title;
    std::vector<Term> m_terms, m_fieldTerms;
    TermIds m_termIds, m_fieldTermIds;
    std::vector<Doc> m_docs;
    std::vector<uint8_t> m_fields, m_structure;
    std::vector<std::pair<std::string, uint32_t>> m_keys;
    std::vector<Occurrence> m_scratch;
    std::string m_folded;
    uint64_t m_words = 0;
};

}  // namespace searchkit
