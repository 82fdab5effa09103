// The frame every viewer plug-in of this system is built on: the exported entry PlugInMain,
// the set-up that acquires the viewer's function tables, the handshake, callbacks and
// notifications, and the replaced document-close entry.
//
// Each plug-in defines kPluginDescription (its name, the table versions it accepts and its load
// steps) and links this frame; the frame does the rest. The library's application object (a
// global of the framework's application class) is initialised at the first call of PlugInMain
// and ended after the plug-in's unload step, never while the library is being loaded: COM work
// inside the loader lock hangs.
//
// Everything here runs on the viewer's one user-interface thread.
#pragma once
#include <cstdint>
#include <string>

#include "viewerplugin.h"

namespace plugin {

// A table is asked for at `first`; when the viewer lacks that version, at one version lower,
// and so on down to `last`.
struct TableVersions {
    uint32_t first;
    uint32_t last;
};

struct Description {
    const char* extensionName;       // made an atom at the handshake ("TESS_ZP")
    TableVersions support, cos, pdmodel, view, win;
    VpLoadStepProc init;             // PluginInit
    VpLoadStepProc unload;           // PluginUnload
    VpLoadStepProc exportTables;     // optional: null when the plug-in has none
    VpLoadStepProc importReplaceRegister;
};

// The function tables, kept from set-up to unload. Every one was checked at set-up: it is the
// version asked for, and every entry the plug-in interface names is present.
struct Tables {
    VpTable core = nullptr;
    VpTable support = nullptr;
    VpTable cos = nullptr;
    VpTable pdmodel = nullptr;
    VpTable view = nullptr;
    VpTable win = nullptr;
};

const Tables& tables();
VpExtension extension();
// The two words of the viewer's data block: the viewer's and the plug-in's module handles.
uintptr_t viewerInstance();
uintptr_t pluginInstance();

// The atom of a text.
VpAtom Atom(const char* text);
// proc made a callback of this plug-in.
VpCallback MakeCallback(void* proc);
// Registers handler for a notification, as a callback of this plug-in, with no client data.
void RegisterNotification(int32_t notification, void* handler);

// Puts replacement (a VpView_DocClose_t) in place of the viewer's document-close entry, as a
// replaceable entry, keeping the callback.
void ReplaceCloseEntry(void* replacement);
// Calls the close entry the replacement took the place of, with the no-save flag forced to true,
// and returns its result. For the replacement's own use.
VpBool CloseWithoutSaving(VpAVDoc doc);

// The message n of this plug-in's string table ("" when it has none).
std::string LoadMessage(unsigned n);

// Checks one table against the entries of its list in the plug-in interface (for the set-up;
// open for tests).
bool TableIsComplete(const char* name, VpTable table, uint32_t version);

} // namespace plugin

// Defined by each plug-in.
extern const plugin::Description kPluginDescription;

// The entry the viewer calls first (exported by name).
extern "C" VpBool VPAPI PlugInMain(uint32_t viewerHandshakeVersion, uint32_t* handshakeVersion,
                                   VpSetupProc* setupProc, VpMainData* data);
