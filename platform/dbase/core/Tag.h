// One index tag: its definition, the expression it computes over a record, and its keys in
// order. Keys are the fields' stored bytes end to end; entries with equal keys keep record order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "TableHeader.h"

namespace dbase {

enum class Filter { All, NotDeleted, Deleted };

struct TagDef {
    std::string name;         // upper case
    std::string expression;   // as given
    std::string filter;       // as given
    bool unique = false;
    bool descending = false;
};

struct TagEntry {
    std::string key;
    uint32_t record;
};

// The fields that a key expression names, in order; false when a name is not a field of the
// table or the expression is not names joined by "+".
bool ParseKeyExpression(const std::string& expression, const std::vector<FieldDef>& fields,
                        std::vector<int>* fieldIndexes);
bool ParseFilter(const std::string& filter, Filter* out);

class Tag {
public:
    // 0 or DbErrExpression / DbErrTag.
    int Define(const TagDef& def, const std::vector<FieldDef>& fields);

    const TagDef& Def() const { return m_def; }
    size_t KeyLength() const { return m_keyLength; }

    std::string KeyOf(const uint8_t* record) const;
    bool Holds(const uint8_t* record) const;   // the filter lets the record in

    // The record's entry is taken out, then put in again when the filter lets the record in.
    void Update(uint32_t record, const uint8_t* bytes);
    void Clear() { m_entries.clear(); }
    // Building all keys at once: Add each record in record order, then Sort.
    void Add(uint32_t record, const uint8_t* bytes);
    void Sort();
    // Entries as the index file gives them: false unless they are in order with the key length.
    bool Load(std::vector<TagEntry> entries, uint32_t recordCount);
    const std::vector<TagEntry>& Entries() const { return m_entries; }

    // True when a unique tag already holds this key for another record.
    bool Refuses(const std::string& key, uint32_t record) const;
    // The position of the first entry whose leading characters are not before the key's.
    size_t Find(const std::string& key) const;
    bool Matches(size_t position, const std::string& key) const;
    // The position of a record's entry, or of where it would stand.
    size_t PositionOf(const std::string& key, uint32_t record) const;

private:
    bool Before(const TagEntry& a, const std::string& key, uint32_t record) const;

    TagDef m_def;
    std::vector<int> m_fields;
    std::vector<FieldDef> m_table;
    Filter m_filter = Filter::All;
    size_t m_keyLength = 0;
    std::vector<TagEntry> m_entries;
};

}  // namespace dbase
