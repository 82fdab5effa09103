// WordList: the distinct hit words of a request with their number of hits, in ascending byte
// order of the words. Words are kept in an ordered tree (logarithmic insertion); the rows are
// read in order once the words are in. A kit hands the same spelling out at the same address hit
// after hit, so a table by address finds a word again without searching the tree; the text is
// still compared, so an address that now holds another word is counted by its text. The table
// grows with the addresses seen, up to a bound: a kit that gives every hit an address of its own
// fills it, and it is then begun again.
#pragma once
#include <cstddef>
#include <cstdint>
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
    WordList() = default;
    WordList(const WordList&) = delete;   // the table by address points into this list
    WordList& operator=(const WordList&) = delete;

    // Counts hits of the word: an equal word's count goes up by their number, otherwise the
    // word is added with it. False when no memory could be had.
    bool Add(const char* word, int hits = 1);
    // Counts each hit of a kit's hit list (nodes with next and word). Hits in a row whose word
    // lies at the same place in the list's memory, which the list holds as it stands, are the
    // same word and are counted together.
    template <class HitNode>
    bool AddHits(const HitNode* hit)
    {
        while (hit) {
            const char* word = hit->word;
            int hits = 0;
            for (; hit && hit->word == word; hit = hit->next) ++hits;
            if (!Add(word, hits)) return false;
        }
        return true;
    }
    int Count() const { return int(m_counts.size()); }
    // The i-th word in ascending byte order.
    const wordrec& At(int i) const;
    void Clear();

private:
    using Counts = std::map<std::string, int, std::less<>>;  // std::string compares bytes as unsigned
    struct Seen {
        const char* address = nullptr;  // none: the place is free
        Counts::value_type* entry = nullptr;
    };
    static const size_t kFirstSeen = 1024, kMostSeen = 65536;  // places; powers of two
    // The place of an address: where it is, or the free place where it goes.
    Seen& PlaceOf(const char* address);
    void Remember(Seen& place, const char* address, Counts::value_type* entry);

    Counts m_counts;
    std::vector<Seen> m_seen;  // words counted, by address: open addressing, at most half full
    size_t m_seenCount = 0;
    mutable std::vector<wordrec> m_rows;  // the words in order, made when first read after a change
    mutable bool m_changed = false;
};
