/*
 * Counts hits per word in an ordered map and keeps beside it an open-addressed table, keyed by the
 * caller's string address, that points straight at map entries. Add tries that table first, checks
 * the text still matches, and otherwise looks the word up in the map, inserts it when new, then
 * records the address through Remember. At builds a sorted array of fixed-size records on demand,
 * and Clear resets the table, the map and that array together.
 */
#include "WordList.h"
#include <cstring>
#include <new>

namespace {
// 99 bytes: the record's array keeps its last byte for the terminator.
const size_t kLongest = sizeof(wordrec::word) - 1;

// The word, cut as the list keeps it, equals the key.
bool SameWord(const std::string& key, const char* word)
{
    // The list holds at most kLongest bytes of a word, so a key of that length matches any longer
    // word sharing its first 99 bytes; "cat" against "cats" fails because word[3] is 's'.
    return strncmp(key.c_str(), word, key.size()) == 0 && (key.size() == kLongest || word[key.size()] == '\0');
}
}  // namespace

WordList::Seen& WordList::PlaceOf(const char* address)
{
    // The table is allocated on first lookup, and again after Clear; a bad_alloc here is caught in
    // Add.
    if (m_seen.empty())
        m_seen.resize(kFirstSeen);
    // The size is always a power of two (1024, doubled up to 65536), so the mask wraps the index.
    const size_t mask = m_seen.size() - 1;
    // The address times a fixed 64-bit constant, shifted right 40 bits; with 1024 places the mask
    // keeps bits 40 to 49.
    size_t i = size_t((uint64_t(reinterpret_cast<uintptr_t>(address)) * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    // Linear probing ends because Remember keeps the table at most half full.
    while (m_seen[i].address && m_seen[i].address != address)
        i = (i + 1) & mask;
    return m_seen[i];
}

void WordList::Remember(Seen& place, const char* address, Counts::value_type* entry)
{
    if (!place.address) {
        // With 1024 places and 512 taken, (512 + 1) * 2 = 1026 > 1024, so the table is rebuilt
        // before the 513th address goes in.
        if ((m_seenCount + 1) * 2 > m_seen.size()) {
            // Twice the places, or, at the bound, a table begun again.
            std::vector<Seen> old;
            old.swap(m_seen);
            m_seenCount = 0;
            const bool grow = old.size() < kMostSeen;
            // At 65536 places the size stays and the old places are dropped, so the table starts
            // over empty.
            m_seen.resize(grow ? old.size() * 2 : old.size());
            if (grow)
                for (const Seen& s : old)
                    if (s.address) {
                        // Places move with the new mask, so each address is placed again; the
                        // caller's place refers to the old vector and is not used.
                        PlaceOf(s.address) = s;
                        ++m_seenCount;
                    }
            PlaceOf(address) = Seen{address, entry};
            ++m_seenCount;
            return;
        }
        // Only taking a free place adds to the count; reusing an address's place does not.
        ++m_seenCount;
    }
    place.address = address;
    place.entry = entry;
}

bool WordList::Add(const char* word, int hits)
{
    if (!word)
        word = "";
    Seen* place;
    try {
        place = &PlaceOf(word);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Map nodes keep their place on insertion, so an entry pointer stays valid until Clear.
    if (place->address == word && SameWord(place->entry->first, word)) {
        place->entry->second += hits;
        return true;
    }
    // strnlen stops at kLongest, so longer words are cut to their first 99 bytes and share one
    // entry.
    const std::string_view key(word, strnlen(word, kLongest));
    auto it = m_counts.find(key);
    try {
        if (it != m_counts.end()) {
            it->second += hits;
        } else {
            it = m_counts.emplace(std::string(key), hits).first;
            m_changed = true;
        }
        Remember(*place, word, &*it);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const wordrec& WordList::At(int i) const
{
    // Iterating the map yields keys in ascending byte order.
    if (m_changed || m_rows.size() != m_counts.size()) {
        m_rows.clear();
        m_rows.reserve(m_counts.size());
        for (const auto& entry : m_counts) {
            // Zero-filled, so a key of at most 99 bytes is always followed by a terminator.
            wordrec rec{};
            memcpy(rec.word, entry.first.data(), entry.first.size());
            rec.count = entry.second;
            m_rows.push_back(rec);
        }
        m_changed = false;
    }
    // i must lie in 0..Count()-1.
    return m_rows[size_t(i)];
}

void WordList::Clear()
{
    m_seen.clear();
    m_seenCount = 0;
    m_counts.clear();
    m_rows.clear();
    m_changed = false;
}
