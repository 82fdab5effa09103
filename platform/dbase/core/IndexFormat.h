// The index file (.tdx) as bytes: "TDX1" ("TDX0" once its data file may have changed since it was
// written: its keys are then built again from the records), the data file's record count,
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
    bool current = true;   // false: marked as written before its data file last changed
    uint32_t recordCount = 0;
    std::vector<StoredTag> tags;
};

std::vector<uint8_t> FormatIndex(const std::vector<Tag>& tags, uint32_t recordCount);
// The bytes that, written over an index file's first ones, mark it as no longer current.
extern const char kStaleIndexMark[4];
// False when the bytes are not a whole index file; every length is checked first.
bool ParseIndex(const uint8_t* data, size_t size, IndexContents* out);

}  // namespace dbase
