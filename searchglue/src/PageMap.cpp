/*
 * Builds a running total of words per page from a document's page-map field, then answers which
 * page a word offset lies on by binary search over those totals. Load must succeed before Locate
 * finds any page.
 */
#include "PageMap.h"
#include <algorithm>
#include <new>

bool PageMap::Load(const void* bytes, int length)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    const int pages = (p && length > 0) ? length / 2 : 0;
    try {
        m_table.assign(size_t(pages) + 1, 0);
    } catch (const std::bad_alloc&) {
        m_table.clear();
        return false;
    }
    for (int i = 1; i <= pages; ++i)
        m_table[i] = m_table[i - 1] + (uint32_t(p[2 * (i - 1)]) | uint32_t(p[2 * (i - 1) + 1]) << 8);
    return true;
}

int PageMap::Locate(uint32_t offset, uint32_t* position) const
{
    // With bytes {3,0,5,0} the table is {0,3,8}: offset 4 finds 8 at index 2, so page 2, position
    // 4-3=1; offset 8 or more lies on no page.
    if (m_table.size() < 2 || offset >= m_table.back())
        return 0;
    // The first page whose running total lies above the offset.
    auto it = std::upper_bound(m_table.begin() + 1, m_table.end(), offset);
    const int page = int(it - m_table.begin());
    if (position)
        *position = offset - m_table[page - 1];
    return page;
}
