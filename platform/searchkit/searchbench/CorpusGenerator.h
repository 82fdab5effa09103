// Synthetic, deterministic documents for the benchmark: words drawn from a Zipf distribution
// over an invented vocabulary, with a few fixed word pairs, sentences, paragraphs and pages,
// and the category fields of a documentation library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "IndexWriter.h"

class CorpusGenerator {
public:
    CorpusGenerator(uint32_t vocabulary, uint32_t wordsPerDocument);

    // The body and fields of document n (the same for the same n, always).
    void Make(uint32_t n, std::string* body, searchkit::IndexWriter::Fields* fields);

    // The word of a frequency rank (0 is the most frequent).
    const std::string& Word(uint32_t rank) const { return m_words[rank]; }
    // A word pair that the generator writes side by side now and then.
    std::pair<std::string, std::string> Pair(uint32_t i) const;

private:
    uint32_t Next();
    uint32_t DrawRank();

    std::vector<std::string> m_words;
    std::vector<double> m_cumulative;
    uint32_t m_wordsPerDocument;
    uint64_t m_state = 0;
};
