/*
 * Keeps one index tag's entries in memory, sorted by key (reversed when descending) and then by
 * ascending record number. Define checks the name, key expression and filter against the table's
 * fields and sets the key length. KeyOf joins the named fields' raw bytes from a record. Entries
 * are built one record at a time with Update, which takes the old entry out and puts the new one
 * in at PositionOf, or all at once with Add in record order followed by Sort. Load accepts
 * ready-made entries only if they already keep that order, and Find and Matches compare a search
 * key with the leading characters of stored keys.
 */
#include "Tag.h"
#include <algorithm>
#include <cctype>
#include "../include/dbase.h"

namespace dbase {

namespace {
// Strips spaces and tabs from both ends; an all-blank part becomes "", which NormaliseName then
// rejects.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Drops every blank and tab and upper-cases the rest, so ".not. deleted()" compares equal to
// ".NOT.DELETED()".
std::string Squeezed(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t') out += char(toupper(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

// Splits on '+' and looks up each trimmed, normalised part, so "key + doc_id" gives the indexes of
// KEY and DOC_ID. An empty part, as in "A++B" or a trailing "+", fails. Memo fields are refused
// because a record holds only their block number.
bool ParseKeyExpression(const std::string& expression, const std::vector<FieldDef>& fields,
                        std::vector<int>* fieldIndexes)
{
    fieldIndexes->clear();
    size_t start = 0;
    for (;;) {
        size_t plus = expression.find('+', start);
        std::string part = Trim(expression.substr(start, plus == std::string::npos ? std::string::npos
                                                                                     : plus - start));
        std::string name;
        if (!NormaliseName(part, &name)) return false;
        auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldDef& f) { return f.name == name; });
        if (it == fields.end() || it->type == 'M') return false;
        fieldIndexes->push_back(int(it - fields.begin()));
        if (plus == std::string::npos) return true;
        start = plus + 1;
    }
}

bool ParseFilter(const std::string& filter, Filter* out)
{
    std::string f = Squeezed(filter);
    if (f.empty()) *out = Filter::All;
    else if (f == ".NOT.DELETED()") *out = Filter::NotDeleted;
    else if (f == "DELETED()") *out = Filter::Deleted;
    else return false;
    return true;
}

int Tag::Define(const TagDef& def, const std::vector<FieldDef>& fields)
{
    // The whole definition is copied first and the name is then overwritten with its normalised
    // form, so m_def is replaced even when a later check fails.
    m_def = def;
    if (!NormaliseName(def.name, &m_def.name)) return DbErrTag;
    if (!ParseKeyExpression(def.expression, fields, &m_fields) || !ParseFilter(def.filter, &m_filter))
        return DbErrExpression;
    // The field list is copied so that KeyOf can use offsets and widths without the caller's
    // table. Example: KEY of width 8 plus DOC_ID of width 6 gives a key length of 14.
    m_table = fields;
    m_keyLength = 0;
    for (int i : m_fields) m_keyLength += size_t(fields[size_t(i)].width);
    // Old entries no longer match the new expression, so the caller has to rebuild them.
    m_entries.clear();
    return DbSuccess;
}

std::string Tag::KeyOf(const uint8_t* record) const
{
    std::string key;
    key.reserve(m_keyLength);
    for (int i : m_fields) {
        const FieldDef& f = m_table[size_t(i)];
        // Bytes are copied as stored, blanks included; the record must reach at least offset plus
        // width for each field.
        key.append(reinterpret_cast<const char*>(record + f.offset), size_t(f.width));
    }
    return key;
}

bool Tag::Holds(const uint8_t* record) const
{
    bool deleted = record[0] == '*';
    switch (m_filter) {
    case Filter::NotDeleted: return !deleted;
    case Filter::Deleted: return deleted;
    default: return true;
    }
}

// A strict order: the key decides, reversed when descending, and equal keys always fall back to
// ascending record number in either direction.
bool Tag::Before(const TagEntry& a, const std::string& key, uint32_t record) const
{
    int c = a.key.compare(key);
    if (c != 0) return m_def.descending ? c > 0 : c < 0;
    return a.record < record;
}

size_t Tag::PositionOf(const std::string& key, uint32_t record) const
{
    // The searched value 0 is a dummy the comparator ignores; the result is the first entry not
    // before (key, record).
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), 0,
                               [&](const TagEntry& e, int) { return Before(e, key, record); });
    return size_t(it - m_entries.begin());
}

void Tag::Update(uint32_t record, const uint8_t* bytes)
{
    // A linear search by record number, because the old key is not known here.
    auto old = std::find_if(m_entries.begin(), m_entries.end(), [&](const TagEntry& e) { return e.record == record; });
    if (old != m_entries.end()) m_entries.erase(old);
    if (!Holds(bytes)) return;
    TagEntry e{KeyOf(bytes), record};
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(PositionOf(e.key, record)), std::move(e));
}

void Tag::Add(uint32_t record, const uint8_t* bytes)
{
    if (Holds(bytes)) m_entries.push_back(TagEntry{KeyOf(bytes), record});
}

void Tag::Sort()
{
    // Records were added in increasing order, so a stable sort by key keeps equal keys in record
    // order.
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const TagEntry& a, const TagEntry& b) {
        int c = a.key.compare(b.key);
        return m_def.descending ? c > 0 : c < 0;
    });
}

bool Tag::Load(std::vector<TagEntry> entries, uint32_t recordCount)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const TagEntry& e = entries[i];
        // Strict Before also rejects an entry that repeats its predecessor's key and record.
        if (e.key.size() != m_keyLength || e.record < 1 || e.record > recordCount) return false;
        if (i > 0 && !Before(entries[i - 1], e.key, e.record)) return false;
    }
    m_entries = std::move(entries);
    return true;
}

bool Tag::Refuses(const std::string& key, uint32_t record) const
{
    if (!m_def.unique) return false;
    for (const TagEntry& e : m_entries)
        if (e.key == key && e.record != record) return true;
    return false;
}

size_t Tag::Find(const std::string& key) const
{
    // The search key is cut to the key length and compared only over its own length: "AB" against
    // 14-byte keys finds the first key starting at or after "AB". The result is the entry count
    // when none qualifies.
    std::string k = key.substr(0, std::min(key.size(), m_keyLength));
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), 0, [&](const TagEntry& e, int) {
        int c = e.key.compare(0, k.size(), k);
        return m_def.descending ? c > 0 : c < 0;
    });
    return size_t(it - m_entries.begin());
}

bool Tag::Matches(size_t position, const std::string& key) const
{
    // A position from Find at the end gives false rather than reading past the entries.
    if (position >= m_entries.size()) return false;
    std::string k = key.substr(0, std::min(key.size(), m_keyLength));
    return m_entries[position].key.compare(0, k.size(), k) == 0;
}

}  // namespace dbase
