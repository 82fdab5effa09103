// Appends little-endian numbers and variable-length integers to a byte buffer.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace searchkit {

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void U16(uint16_t v) { m_out.push_back(uint8_t(v)); m_out.push_back(uint8_t(v >> 8)); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) m_out.push_back(uint8_t(v >> (8 * i))); }
    void U64(uint64_t v) { U32(uint32_t(v)); U32(uint32_t(v >> 32)); }
    // Seven bits per byte, low bits first, with the high bit set on every byte but the last. For
    // example, 300 (0x12C) becomes 0xAC 0x02, and any uint32_t takes at most five bytes.
    void Varint(uint32_t v)
    {
        while (v >= 0x80) {
            m_out.push_back(uint8_t(v | 0x80));
            v >>= 7;
        }
        m_out.push_back(uint8_t(v));
    }
    void Bytes(std::string_view s) { m_out.insert(m_out.end(), s.begin(), s.end()); }

private:
    // The caller's vector, which must outlive the writer.
    std::vector<uint8_t>& m_out;
};

}  // namespace searchkit
