#include "WordList.h"
#include <cstring>
#include <new>

bool WordList::Add(const char* word)
{
    const std::string_view key(word ? word : "", word ? strnlen(word, sizeof(wordrec::word) - 1) : 0);
    auto it = m_counts.find(key);
    if (it != m_counts.end()) {
        ++it->second;
        return true;
    }
    try {
        m_counts.emplace(std::string(key), 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_changed = true;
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
    m_counts.clear();
    m_rows.clear();
    m_changed = false;
}
