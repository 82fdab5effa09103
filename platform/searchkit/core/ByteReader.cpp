/*
 * Every read checks m_ok and the bytes left before touching memory and goes through Fail on a
 * shortfall, so every later read fails too.
 */
#include "ByteReader.h"

namespace searchkit {

bool ByteReader::U16(uint16_t* v)
{
    if (!m_ok || Left() < 2) return Fail();
    *v = uint16_t(m_p[0] | (m_p[1] << 8));
    m_p += 2;
    return true;
}

bool ByteReader::U32(uint32_t* v)
{
    if (!m_ok || Left() < 4) return Fail();
    *v = uint32_t(m_p[0]) | (uint32_t(m_p[1]) << 8) | (uint32_t(m_p[2]) << 16) | (uint32_t(m_p[3]) << 24);
    m_p += 4;
    return true;
}

bool ByteReader::U64(uint64_t* v)
{
    uint32_t lo, hi;
    // The low half comes first; a failure in either half marks the reader bad.
    if (!U32(&lo) || !U32(&hi)) return false;
    *v = (uint64_t(hi) << 32) | lo;
    return true;
}

bool ByteReader::Varint(uint32_t* v)
{
    uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (!m_ok || m_p == m_end) return Fail();
        uint8_t b = *m_p++;
        // Only four bits remain at shift 28: FF FF FF FF 0F gives 0xFFFFFFFF, a fifth byte 0x10
        // fails.
        if (shift == 28 && (b & 0x70)) return Fail();  // would not fit in 32 bits
        value |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            *v = value;
            return true;
        }
    }
    // Reached when the fifth byte still has its continuation bit.
    return Fail();
}

bool ByteReader::Bytes(size_t n, std::string_view* out)
{
    if (!m_ok || Left() < n) return Fail();
    *out = std::string_view(reinterpret_cast<const char*>(m_p), n);
    m_p += n;
    return true;
}

bool ByteReader::Skip(size_t n)
{
    if (!m_ok || Left() < n) return Fail();
    m_p += n;
    return true;
}

}  // namespace searchkit
