#include "WordList.h"
#include <algorithm>
#include <cstring>
#include <new>

bool WordList::Add(const char* word)
{
    wordrec rec{};
    if (word) {
        strncpy(rec.word, word, sizeof rec.word - 1);
        rec.word[sizeof rec.word - 1] = '\0';
    }
    // strcmp compares the bytes as unsigned characters: upper case sorts before lower case.
    auto less = [](const wordrec& a, const wordrec& b) { return strcmp(a.word, b.word) < 0; };
    auto it = std::lower_bound(m_words.begin(), m_words.end(), rec, less);
    if (it != m_words.end() && strcmp(it->word, rec.word) == 0) {
        ++it->count;
        return true;
    }
    rec.count = 1;
    try {
        m_words.insert(it, rec);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
