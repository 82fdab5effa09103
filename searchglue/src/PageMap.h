// PageMap: the cumulative page table of one document, built from its "PageMap" field (one 16-bit
// count of words per page, low byte first). Tells the page of a word offset and its position on
// that page.
#pragma once
#include <cstdint>
#include <vector>

class PageMap {
public:
    // Builds the table from the field's bytes (length / 2 pages; an odd last byte is ignored).
    // False when no memory could be had.
    bool Load(const void* bytes, int length);
    int Pages() const { return m_table.empty() ? 0 : int(m_table.size()) - 1; }
    // Words of all pages together.
    uint32_t Total() const { return m_table.empty() ? 0 : m_table.back(); }
    // The page (from 1) that holds the word offset, with the offset's position on that page;
    // 0 when the offset lies on no page.
    int Locate(uint32_t offset, uint32_t* position) const;

private:
    std::vector<uint32_t> m_table;   // C[0] = 0, C[i] = C[i-1] + words of page i
};
