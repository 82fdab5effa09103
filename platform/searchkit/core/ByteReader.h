// Bounded reading of little-endian numbers and variable-length integers from a byte range.
// Every read checks the bytes left first; a failed read leaves the reader marked bad.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace searchkit {

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}

    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_p == m_end; }
    size_t Left() const { return size_t(m_end - m_p); }

    bool U16(uint16_t* v);
    bool U32(uint32_t* v);
    bool U64(uint64_t* v);
    // An unsigned number of at most 5 bytes (7 bits each, low group first).
    bool Varint(uint32_t* v);
    bool Bytes(size_t n, std::string_view* out);
    bool Skip(size_t n);

private:
    bool Fail() { m_ok = false; return false; }

    const uint8_t* m_p = nullptr;
    const uint8_t* m_end = nullptr;
    bool m_ok = true;
};

}  // namespace searchkit
