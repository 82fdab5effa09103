#include "WordList.h"
#include <cstring>
#include <new>

namespace {
const size_t kLongest = sizeof(wordrec::word) - 1;

// The word, cut as the list keeps it, equals the key.
bool SameWord(const std::string& key, const char* word)
{
    return strncmp(key.c_str(), word, key.size()) == 0 && (key.size() == kLongest || word[key.size()] == '\0');
}
}  // namespace

bool WordList::Add(const char* word, int hits)
{
    if (!word)
        word = "";
    const uintptr_t address = reinterpret_cast<uintptr_t>(word);
    Seen& seen = m_seen[((address >> 2) ^ (address >> 12)) % kSeen];
    if (seen.address == word && SameWord(seen.entry->first, word)) {
        seen.entry->second += hits;
        return true;
    }
    const std::string_view key(word, strnlen(word, kLongest));
    auto it = m_counts.find(key);
    if (it != m_counts.end()) {
        it->second += hits;
    } else {
        try {
            it = m_counts.emplace(std::string(key), hits).first;
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_changed = true;
    }
    seen.address = word;
    seen.entry = &*it;
    return true;
}

const wordrec& WordList::At(int i) const
{
    if (m_changed || m_rows.size() != m_counts.size()) {
        m_rows.clear();
        m_rows.reserve(m_counts.size());
        for (const auto& entry : m_counts) {
            wordrec rec{};
            memcpy(rec.word, entry.first.data(), entry.first.size());
            rec.count = entry.second;
            m_rows.push_back(rec);
        }
        m_changed = false;
    }
    return m_rows[size_t(i)];
}

void WordList::Clear()
{
    m_seen.fill(Seen());
    m_counts.clear();
    m_rows.clear();
    m_changed = false;
}
