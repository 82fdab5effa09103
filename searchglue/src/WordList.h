// WordList: the distinct hit words of a request with their number of hits, kept in ascending
// byte order of the words.
#pragma once
#include <cstddef>
#include <vector>

struct wordrec {
    char word[100];   // the word as the document spells it (longer words are cut to 99 bytes)
    int count;        // its hits
};

class WordList {
public:
    // Counts one hit of the word: an equal word's count goes up by 1, otherwise the word is
    // inserted with count 1 before the first greater word. False when no memory could be had.
    bool Add(const char* word);
    int Count() const { return int(m_words.size()); }
    const wordrec& At(int i) const { return m_words[size_t(i)]; }
    void Clear() { m_words.clear(); }

private:
    std::vector<wordrec> m_words;
};
