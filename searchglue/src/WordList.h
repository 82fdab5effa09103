// WordList: the distinct hit words of a request with their number of hits, in ascending byte
// order of the words. Words are kept in an ordered tree (logarithmic insertion); the rows are
// read in order once the words are in.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct wordrec {
    char word[100];   // the word as the document spells it (longer words are cut to 99 bytes)
    int count;        // its hits
};

class WordList {
public:
    // Counts one hit of the word: an equal word's count goes up by 1, otherwise the word is
    // added with count 1. False when no memory could be had.
    bool Add(const char* word);
    int Count() const { return int(m_counts.size()); }
    // The i-th word in ascending byte order.
    const wordrec& At(int i) const;
    void Clear();

private:
    std::map<std::string, int, std::less<>> m_counts;  // std::string compares bytes as unsigned
    mutable std::vector<wordrec> m_rows;  // the words in order, made when first read after a change
    mutable bool m_changed = false;
};
