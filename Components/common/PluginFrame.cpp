/*
 * Implements the frame's load sequence. The viewer calls PlugInMain, which settles the handshake
 * version, records the module handles and starts the application object. It then calls
 * PluginSetup, which checks the core table and acquires the other tables into the shared
 * FrameState. Last comes PluginHandshake, which hands the plug-in's load steps to the viewer as
 * callbacks. The unload step ends the application object after the plug-in's own unload. The
 * helpers after set-up read the core, support or view table and the extension held in FrameState,
 * so they work only once set-up has succeeded.
 */
#include "PluginFrame.h"

#include <vector>

#include "fwapp.h"
#include "fwmodule.h"
#include "fwstring.h"

namespace plugin {
namespace {

// What the frame keeps between the viewer's calls: one set per library.
struct FrameState {
    Tables tables;
    VpExtension extension = nullptr;
    uintptr_t viewerInstance = 0;
    uintptr_t pluginInstance = 0;
    VpCallback closeReplacement = nullptr;   // the callback that took the close entry's place
    bool appStarted = false;
};

// A function-local static is built at its first call, so the state exists before any entry call
// reads it.
FrameState& State() {
    static FrameState state;
    return state;
}

// The application object runs from the first entry call until the plug-in unloads (or is
// refused): its start may do COM work, which must never happen inside DllMain.
bool StartApplication() {
    FrameState& s = State();
    // Repeated entry calls start the application only once. A missing application object counts as
    // started. An InitInstance that fails is ended at once and leaves the flag clear, so the entry
    // reports failure.
    if (s.appStarted) return true;
    CWinApp* app = AfxGetApp();
    if (app && !app->InitInstance()) {
        app->ExitInstance();
        return false;
    }
    s.appStarted = true;
    return true;
}

void EndApplication() {
    FrameState& s = State();
    if (!s.appStarted) return;
    // The flag is cleared before ExitInstance, so any later call returns without ending the
    // application again.
    s.appStarted = false;
    if (CWinApp* app = AfxGetApp()) app->ExitInstance();
}

template <class T>
T Entry(VpTable table, uint32_t selector) {
    return reinterpret_cast<T>(table->entries[selector]);
}

// Asks for a table from the first listed version down to the last; null when none is there.
VpTable Acquire(const char* name, const TableVersions& versions) {
    VpTable core = State().tables.core;
    VpAtom atom = VP_ENTRY(Core, AtomFromString, core)(name);
    // Counts down from first: first 5 and last 3 asks for 5, 4, then 3. The first version the
    // viewer has decides the result, and an incomplete table there gives null without trying lower
    // versions. Stopping at 0 keeps the unsigned counter from wrapping.
    for (uint32_t v = versions.first;; --v) {
        VpTable table = VP_ENTRY(Core, GetTable, core)(atom, v);
        if (table) return TableIsComplete(name, table, v) ? table : nullptr;
        if (v == versions.last || v == 0) return nullptr;
    }
}

VpBool VPAPI FrameUnload() {
    // The plug-in's own unload step runs while the application object is still up; a plug-in
    // without one reports success.
    VpBool ok = kPluginDescription.unload ? kPluginDescription.unload() : 1;
    EndApplication();
    return ok;
}

VpBool VPAPI PluginHandshake(uint32_t handshakeVersion, VpHandshakeRecord* record) {
    if (handshakeVersion != VP_HANDSHAKE_VERSION || !record) {
        EndApplication();   // refused: the library is released next
        return 0;
    }
    const Description& d = kPluginDescription;
    record->extensionName = Atom(d.extensionName);
    // The two optional steps are filled in only when the plug-in defines them. The unload step
    // always goes through FrameUnload, so the application object is ended.
    if (d.exportTables) record->exportTables = MakeCallback(reinterpret_cast<void*>(d.exportTables));
    if (d.importReplaceRegister)
        record->importReplaceRegister = MakeCallback(reinterpret_cast<void*>(d.importReplaceRegister));
    record->init = MakeCallback(reinterpret_cast<void*>(d.init));
    record->unload = MakeCallback(reinterpret_cast<void*>(&FrameUnload));
    return 1;
}

VpBool VPAPI PluginSetup(uint32_t handshakeVersion, VpSetupRecord* record) {
    FrameState& s = State();
    // No version is asked for the core table, so it is checked at the version it reports for
    // itself.
    bool ok = handshakeVersion == VP_HANDSHAKE_VERSION && record && record->version == VP_SETUP_VERSION &&
              record->coreTable && TableIsComplete(VP_TABLE_CORE, record->coreTable, record->coreTable->version);
    if (ok) {
        // The extension and core table are stored first, because Acquire and MakeCallback read
        // them from the state.
        s.extension = record->extension;
        s.tables.core = record->coreTable;
        const Description& d = kPluginDescription;
        // The chain stops at the first table not found, in the order support, cos, pdmodel, view,
        // win.
        ok = (s.tables.support = Acquire(VP_TABLE_SUPPORT, d.support)) &&
             (s.tables.cos = Acquire(VP_TABLE_COS, d.cos)) &&
             (s.tables.pdmodel = Acquire(VP_TABLE_PDMODEL, d.pdmodel)) &&
             (s.tables.view = Acquire(VP_TABLE_VIEW, d.view)) && (s.tables.win = Acquire(VP_TABLE_WIN, d.win));
    }
    if (!ok) {
        // Tables acquired before the failure are dropped, so no partial set stays readable through
        // tables().
        s.tables = Tables();
        EndApplication();   // not loaded: the library is released next
        return 0;
    }
    record->handshakeCallback = MakeCallback(reinterpret_cast<void*>(&PluginHandshake));
    return 1;
}

} // namespace

const Tables& tables() { return State().tables; }
VpExtension extension() { return State().extension; }
uintptr_t viewerInstance() { return State().viewerInstance; }
uintptr_t pluginInstance() { return State().pluginInstance; }

VpAtom Atom(const char* text) {
    return VP_ENTRY(Core, AtomFromString, State().tables.core)(text);
}

VpCallback MakeCallback(void* proc) {
    return VP_ENTRY(Core, NewCallback, State().tables.core)(State().extension, proc);
}

void RegisterNotification(int32_t notification, void* handler) {
    VP_ENTRY(View, RegisterNotification, State().tables.view)(notification, State().extension,
                                                               MakeCallback(handler), nullptr);
}

void ReplaceCloseEntry(void* replacement) {
    FrameState& s = State();
    // The callback is kept because CloseWithoutSaving finds the replaced entry through it; this
    // call must come before that one.
    s.closeReplacement = MakeCallback(replacement);
    VP_ENTRY(Support, ReplaceEntry, s.tables.support)(s.tables.view, VpViewSel_DocClose, s.closeReplacement,
                                                     VP_REPLACE_REPLACEABLE);
}

VpBool CloseWithoutSaving(VpAVDoc doc) {
    FrameState& s = State();
    auto replaced = reinterpret_cast<VpView_DocClose_t>(
        VP_ENTRY(Support, GetPrevEntry, s.tables.support)(s.closeReplacement));
    return replaced(doc, 1);
}

std::string LoadMessage(unsigned n) {
    CString text;
    text.LoadString(n);
    return std::string(static_cast<const char*>(text));
}

bool TableIsComplete(const char* name, VpTable table, uint32_t version) {
    // A table is rejected when its size field differs from this build's table structure, its
    // version differs from the one asked for, or it has no entries.
    if (!table || table->size != sizeof(VpFunctionTable) || table->version != version || !table->entries) return false;
    std::string n = name;
    uint32_t count = 0;
    std::vector<uint32_t> selectors;
// Each entry of the list chosen by the table's name becomes a push of its selector; an unknown
// name fails.
#define VP_COLLECT(t, entry, selector, result, args) selectors.push_back(selector);
    if (n == VP_TABLE_CORE) { count = VP_CORE_COUNT; VP_CORE_TABLE(VP_COLLECT) }
    else if (n == VP_TABLE_SUPPORT) { count = VP_SUPPORT_COUNT; VP_SUPPORT_TABLE(VP_COLLECT) }
    else if (n == VP_TABLE_COS) { count = VP_COS_COUNT; VP_COS_TABLE(VP_COLLECT) }
    else if (n == VP_TABLE_PDMODEL) { count = VP_PDMODEL_COUNT; VP_PDMODEL_TABLE(VP_COLLECT) }
    else if (n == VP_TABLE_VIEW) { count = VP_VIEW_COUNT; VP_VIEW_TABLE(VP_COLLECT) }
    else if (n == VP_TABLE_WIN) { count = VP_WIN_COUNT; VP_WIN_TABLE(VP_COLLECT) }
    else return false;
#undef VP_COLLECT
    // A table shorter than the interface's count fails before any selector is read.
    if (table->count < count) return false;
    for (uint32_t selector : selectors)
        if (!table->entries[selector]) return false;
    return true;
}

} // namespace plugin

// The viewer's first call: the handshake version both speak, and the set-up procedure.
extern "C" VpBool VPAPI PlugInMain(uint32_t viewerHandshakeVersion, uint32_t* handshakeVersion,
                                   VpSetupProc* setupProc, VpMainData* data) {
    // Without both out-parameters nothing can be handed back to the viewer.
    if (!handshakeVersion || !setupProc) return 0;
    *handshakeVersion = viewerHandshakeVersion >= VP_HANDSHAKE_VERSION ? VP_HANDSHAKE_VERSION : viewerHandshakeVersion;
    *setupProc = &plugin::PluginSetup;
    // The module handles are taken only from a block at least as large as this build's structure.
    if (data && data->size >= sizeof(VpMainData)) {
        plugin::State().viewerInstance = data->viewerInstance;
        plugin::State().pluginInstance = data->pluginInstance;
    }
    // A viewer that speaks an older handshake goes no further with this plug-in: nothing starts.
    if (*handshakeVersion != VP_HANDSHAKE_VERSION) return 1;
    return plugin::StartApplication() ? 1 : 0;
}
