// The viewer's function tables: one array of entries per table name, handed out at each version
// the viewer offers. All versions of a name share the array, so an entry a plug-in replaces is
// replaced for every caller, the viewer's own calls included.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "viewerplugin.h"

namespace viewer {

class FunctionTables {
public:
    // The versions a table is offered at, oldest first (each one a superset of the one before).
    static const std::vector<uint32_t>& OfferedVersions();

    // Adds a table of count entries; every selector without an implementation gets missing, an
    // entry that raises an error when called. Offered at every version up to maxVersion.
    void Add(const std::string& name, uint32_t count, const std::vector<std::pair<uint32_t, VpProc>>& entries,
             VpProc missing, uint32_t maxVersion);

    // The table of that name at exactly that version; null when the viewer has none.
    VpTable Get(const std::string& name, uint32_t version) const;
    // The name of a table the viewer handed out; null for any other pointer.
    const std::string* NameOf(VpTable table) const;
    // The current entry of a table (replaced or not); null for an unknown name or selector.
    VpProc Entry(const std::string& name, uint32_t selector) const;

    // Puts proc in place of an entry; false for an unknown table or a selector outside it.
    bool Replace(VpTable table, uint32_t selector, VpProc proc, VpProc* previous);
    // Puts every entry back to the viewer's own.
    void Reset();

private:
    struct Table {
        std::vector<VpProc> entries;
        std::vector<VpProc> own;     // the viewer's implementations, for Reset
        std::map<uint32_t, std::unique_ptr<VpFunctionTable>> versions;
    };
    std::map<std::string, Table> tables_;
};

} // namespace viewer
