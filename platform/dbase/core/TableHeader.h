// The dBASE III header of a data file: the 32-byte table header, the field descriptors and
// the terminator, as bytes and back. Plain functions; every length is checked before use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dbase {

struct FieldDef {
    std::string name;     // upper case, at most 10 characters
    char type = 'C';
    int width = 0;
    int decimals = 0;
    int offset = 0;       // of the field in the record; the deletion flag is at 0
};

struct TableHeader {
    bool hasMemo = false;
    uint32_t recordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    int year = 0, month = 0, day = 0;   // last update
    std::vector<FieldDef> fields;
};

const size_t kTableHeaderSize = 32;
const size_t kFieldDescriptorSize = 32;
const size_t kMaxNameLength = 10;
const size_t kMemoWidth = 10;

// A field or tag name as stored: its first 10 characters, upper case. False when it is empty or
// they hold anything but letters, digits and '_' (a letter first). Lookups cut the same way,
// so "DEST_PAGENUM" finds the field stored as "DEST_PAGEN".
bool NormaliseName(const std::string& name, std::string* out);

// The header length and record length that the first 32 bytes announce; false when fewer than
// 32 bytes are given or the version byte is not one of a dBASE III table.
bool ReadPrologue(const uint8_t* data, size_t size, uint16_t* headerLength, uint16_t* recordLength);

// Parses the whole header (headerLength bytes). False, with *why, when a descriptor is
// damaged, the terminator is missing, or the record length is not the sum of the widths.
bool ParseHeader(const uint8_t* data, size_t size, TableHeader* out, std::string* why);

// Lays out the fields (offsets, record length, header length) for a new table.
void LayOut(TableHeader* header);

// The header bytes (headerLength of them) for the table as it stands.
std::vector<uint8_t> FormatHeader(const TableHeader& header);

}  // namespace dbase
