/*
 * Converts between a dBASE III table header in bytes and a TableHeader. ParseHeader checks the
 * prologue and every field descriptor, normalises each name and derives each field's offset within
 * a record. LayOut derives the same offsets and lengths for a header built in memory, and
 * FormatHeader writes that header back out as bytes.
 */
#include "TableHeader.h"
#include <cctype>
#include <cstring>

namespace dbase {

namespace {
const uint8_t kVersionPlain = 0x03;
const uint8_t kVersionMemo = 0x83;
const uint8_t kTerminator = 0x0D;
const uint8_t kLanguageAnsi = 0x03;   // Windows ANSI (code page 1252)

bool KnownType(char t)
{
    return t == 'C' || t == 'M' || t == 'N' || t == 'D' || t == 'L' || t == 'F';
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
}  // namespace

bool NormaliseName(const std::string& name, std::string* out)
{
    if (name.empty() || !isalpha(static_cast<unsigned char>(name[0]))) return false;
    std::string n;
    // Only the first kMaxNameLength characters are checked and kept, and they are uppercased, so
    // "cust_id" becomes "CUST_ID".
    for (char c : name.substr(0, kMaxNameLength)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!isalnum(u) && c != '_') return false;
        n += char(toupper(u));
    }
    *out = n;
    return true;
}

bool ReadPrologue(const uint8_t* data, size_t size, uint16_t* headerLength, uint16_t* recordLength)
{
    if (size < kTableHeaderSize) return false;
    // Only the plain and the memo version bytes are accepted.
    if (data[0] != kVersionPlain && data[0] != kVersionMemo) return false;
    *headerLength = Le16(data + 8);
    *recordLength = Le16(data + 10);
    return true;
}

bool ParseHeader(const uint8_t* data, size_t size, TableHeader* out, std::string* why)
{
    TableHeader h;
    if (!ReadPrologue(data, size, &h.headerLength, &h.recordLength)) {
        *why = "not a dBASE III table";
        return false;
    }
    // The header must lie within the data and leave room for at least the terminator byte after
    // the prologue.
    if (h.headerLength > size || h.headerLength < kTableHeaderSize + 1) {
        *why = "header length out of range";
        return false;
    }
    h.hasMemo = data[0] == kVersionMemo;
    // The year is stored as years since 1900 in one byte.
    h.year = 1900 + data[1];
    h.month = data[2];
    h.day = data[3];
    h.recordCount = Le32(data + 4);

    size_t pos = kTableHeaderSize;
    // Offsets start at 1 because a record's first byte is its deletion flag.
    int offset = 1;
    for (;;) {
        if (pos >= h.headerLength) {
            *why = "field descriptors without terminator";
            return false;
        }
        if (data[pos] == kTerminator) break;
        if (pos + kFieldDescriptorSize > h.headerLength) {
            *why = "field descriptor cut short";
            return false;
        }
        const uint8_t* d = data + pos;
        FieldDef f;
        size_t n = 0;
        while (n < 11 && d[n] != 0) ++n;
        std::string raw(reinterpret_cast<const char*>(d), n);
        if (!NormaliseName(raw, &f.name)) {
            *why = "bad field name";
            return false;
        }
        f.type = char(d[11]);
        f.width = d[16];
        f.decimals = d[17];
        if (!KnownType(f.type) || f.width == 0) {
            *why = "bad field type or width";
            return false;
        }
        f.offset = offset;
        offset += f.width;
        h.fields.push_back(f);
        pos += kFieldDescriptorSize;
    }
    if (h.fields.empty()) {
        *why = "no fields";
        return false;
    }
    // Example: widths 10 and 8 give offsets 1 and 11 and need a record length of 19.
    if (offset != h.recordLength) {
        *why = "record length differs from the fields' widths";
        return false;
    }
    *out = h;
    return true;
}

void LayOut(TableHeader* header)
{
    int offset = 1;
    header->hasMemo = false;
    for (FieldDef& f : header->fields) {
        f.offset = offset;
        offset += f.width;
        if (f.type == 'M') header->hasMemo = true;
    }
    header->recordLength = uint16_t(offset);
    // The header length is the prologue, one descriptor per field and the terminator byte.
    header->headerLength = uint16_t(kTableHeaderSize + kFieldDescriptorSize * header->fields.size() + 1);
}

std::vector<uint8_t> FormatHeader(const TableHeader& h)
{
    std::vector<uint8_t> b(h.headerLength, 0);
    b[0] = h.hasMemo ? kVersionMemo : kVersionPlain;
    b[1] = uint8_t(h.year - 1900);
    b[2] = uint8_t(h.month);
    b[3] = uint8_t(h.day);
    Put32(&b[4], h.recordCount);
    Put16(&b[8], h.headerLength);
    Put16(&b[10], h.recordLength);
    // Byte 29 holds the code page; every byte not set here stays zero.
    b[29] = kLanguageAnsi;
    size_t pos = kTableHeaderSize;
    for (const FieldDef& f : h.fields) {
        memcpy(&b[pos], f.name.data(), f.name.size());
        b[pos + 11] = uint8_t(f.type);
        b[pos + 16] = uint8_t(f.width);
        b[pos + 17] = uint8_t(f.decimals);
        pos += kFieldDescriptorSize;
    }
    b[pos] = kTerminator;
    return b;
}

}  // namespace dbase
