// The index file (.tdx) as bytes: "TDX1", the data file's record count when it was written,
// then per tag its name, key expression and filter (16-bit length and text each), unique and
// descending bytes, the key length, the entry count and the entries (key bytes, record number).
// Numbers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Tag.h"

namespace dbase {

struct StoredTag {
    TagDef def;
    uint32_t keyLength = 0;
    std::vector<TagEntry> entries;
};

struct IndexContents {
    uint32_t recordCount = 0;
    std::vector<StoredTag> tags;
};

std::vector<uint8_t> FormatIndex(const std::vector<Tag>& tags, uint32_t recordCount);
// False when the bytes are not a whole index file; every length is checked first.
bool ParseIndex(const uint8_t* data, size_t size, IndexContents* out);

}  // namespace dbase
