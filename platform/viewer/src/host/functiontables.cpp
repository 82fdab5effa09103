/*
 * Add builds one array of entries per table name: it fills the array with the missing entry,
 * overlays the implementations and keeps a copy for Reset. It then makes one VpFunctionTable
 * record for each offered version up to maxVersion, and every record points at that one array. Get
 * returns a record by exact version. Replace writes into the shared array, so the change is seen
 * through every version.
 */
#include "functiontables.h"

namespace viewer {

const std::vector<uint32_t>& FunctionTables::OfferedVersions() {
    static const std::vector<uint32_t> versions = {VP_VERSION_20000, VP_VERSION_20001, VP_VERSION_20002,
                                                   VP_VERSION_20003, VP_VERSION_40000};
    return versions;
}

void FunctionTables::Add(const std::string& name, uint32_t count,
                         const std::vector<std::pair<uint32_t, VpProc>>& entries, VpProc missing,
                         uint32_t maxVersion) {
    Table& t = tables_[name];
    t.entries.assign(count, missing);
    for (const auto& e : entries)
        if (e.first < count && e.second) t.entries[e.first] = e.second;
    t.own = t.entries;
    t.versions.clear();
    for (uint32_t v : OfferedVersions()) {
        // With maxVersion VP_VERSION_20002 the records are 20000, 20001 and 20002; 20003 and 40000
        // are not offered.
        if (v > maxVersion) continue;
        auto record = std::make_unique<VpFunctionTable>();
        record->size = sizeof(VpFunctionTable);
        record->version = v;
        record->count = count;
        record->reserved = 0;
        record->entries = t.entries.data();
        t.versions[v] = std::move(record);
    }
}

VpTable FunctionTables::Get(const std::string& name, uint32_t version) const {
    auto t = tables_.find(name);
    if (t == tables_.end()) return nullptr;
    auto v = t->second.versions.find(version);
    return v == t->second.versions.end() ? nullptr : v->second.get();
}

const std::string* FunctionTables::NameOf(VpTable table) const {
    if (!table) return nullptr;
    // Only record pointers handed out by Get match; this searches every record of every table.
    for (const auto& t : tables_)
        for (const auto& v : t.second.versions)
            if (v.second.get() == table) return &t.first;
    return nullptr;
}

VpProc FunctionTables::Entry(const std::string& name, uint32_t selector) const {
    auto t = tables_.find(name);
    if (t == tables_.end() || selector >= t->second.entries.size()) return nullptr;
    return t->second.entries[selector];
}

bool FunctionTables::Replace(VpTable table, uint32_t selector, VpProc proc, VpProc* previous) {
    const std::string* name = NameOf(table);
    if (!name || !proc) return false;
    Table& t = tables_[*name];
    // Selector 0 can never be replaced, and neither can any selector past the table's end.
    if (selector == 0 || selector >= t.entries.size()) return false;
    // previous receives the current entry, which may itself be an earlier replacement.
    if (previous) *previous = t.entries[selector];
    t.entries[selector] = proc;
    return true;
}

void FunctionTables::Reset() {
    for (auto& t : tables_) t.second.entries = t.second.own;
}

} // namespace viewer
