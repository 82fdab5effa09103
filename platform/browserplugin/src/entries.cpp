// The library's three exports and the plug-in table's entries, which pass each call on to the
// instance that the host's instance record names.
#include "browserplugin.h"
#include "PluginInstance.h"
#include "PluginLog.h"
#include <new>

using namespace browserplugin;

namespace {

NPNetscapeFuncs g_host;        // the host's table, copied at initialisation
// Read in NP_GetEntryPoints; each instance is given its own copy when it is made.
PluginSettings g_settings;

// New stored the instance in pdata; a null record gives null, which each entry turns into an error
// or a no-op.
PluginInstance* instanceOf(NPP npp) { return npp ? static_cast<PluginInstance*>(npp->pdata) : nullptr; }

NPError NP_LOADDS New(NPMIMEType type, NPP npp, uint16_t mode, int16_t argc, char**, char**, NPSavedData* saved) {
    Log("new %s %u %d %s", type ? type : "", mode, argc, saved ? "saved" : "-");
    if (!npp) return NPERR_INVALID_INSTANCE_ERROR;
    if (g_settings.failNew) return g_settings.failNew;
    // The instance keeps a reference to g_host, so it sees the table NP_Initialize copied and
    // later the one NP_Shutdown clears.
    PluginInstance* instance = new (std::nothrow) PluginInstance(npp, g_host, g_settings);
    if (!instance) return NPERR_OUT_OF_MEMORY_ERROR;
    npp->pdata = instance;
    return NPERR_NO_ERROR;
}

// No saved data is handed back; deleting the instance also destroys its window.
NPError NP_LOADDS Destroy(NPP npp, NPSavedData** save) {
    Log("destroy");
    if (save) *save = nullptr;
    PluginInstance* instance = instanceOf(npp);
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    delete instance;
    npp->pdata = nullptr;
    return NPERR_NO_ERROR;
}

NPError NP_LOADDS SetWindow(NPP npp, NPWindow* window) {
    PluginInstance* instance = instanceOf(npp);
    return instance ? instance->SetWindow(window) : NPERR_INVALID_INSTANCE_ERROR;
}

NPError NP_LOADDS NewStream(NPP npp, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype) {
    (void)seekable;
    PluginInstance* instance = instanceOf(npp);
    return instance ? instance->NewStream(type, stream, stype) : NPERR_INVALID_INSTANCE_ERROR;
}

NPError NP_LOADDS DestroyStream(NPP npp, NPStream* stream, NPReason reason) {
    PluginInstance* instance = instanceOf(npp);
    return instance ? instance->DestroyStream(stream, reason) : NPERR_INVALID_INSTANCE_ERROR;
}

void NP_LOADDS StreamAsFile(NPP npp, NPStream* stream, const char* path) {
    if (PluginInstance* instance = instanceOf(npp)) instance->StreamAsFile(stream, path);
}

int32_t NP_LOADDS WriteReady(NPP npp, NPStream* stream) {
    PluginInstance* instance = instanceOf(npp);
    return instance ? instance->WriteReady(stream) : 0;
}

int32_t NP_LOADDS Write(NPP npp, NPStream* stream, int32_t offset, int32_t count, void* data) {
    PluginInstance* instance = instanceOf(npp);
    // A negative result for an unknown instance tells the host to end the stream.
    return instance ? instance->Write(stream, offset, count, data) : -1;
}

void NP_LOADDS Print(NPP npp, NPPrint*) {
    if (PluginInstance* instance = instanceOf(npp)) instance->Print();
}

// Events come to the plug-in's own window as messages, so none are handled here.
int16_t NP_LOADDS HandleEvent(NPP, void*) { return 0; }

void NP_LOADDS URLNotify(NPP, const char* url, NPReason reason, void*) {
    Log("urlnotify %s %d", url ? url : "", reason);
}

} // namespace

extern "C" {

__declspec(dllexport) NPError WINAPI NP_GetEntryPoints(NPPluginFuncs* funcs) {
    // The settings are read before any checks, so every later entry sees them.
    g_settings = PluginSettings::Read();
    Log("getentrypoints %u", funcs ? funcs->size : 0u);
    // A table smaller than this build's NPPluginFuncs would not hold every entry filled in below.
    if (!funcs || funcs->size < sizeof(NPPluginFuncs)) return NPERR_INVALID_FUNCTABLE_ERROR;
    if (g_settings.failGetEntryPoints) return g_settings.failGetEntryPoints;
    // The major version goes in the high byte and the minor in the low byte.
    funcs->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
    funcs->newp = New;
    funcs->destroy = Destroy;
    funcs->setwindow = SetWindow;
    funcs->newstream = NewStream;
    funcs->destroystream = DestroyStream;
    funcs->asfile = StreamAsFile;
    funcs->writeready = WriteReady;
    funcs->write = Write;
    funcs->print = Print;
    funcs->event = HandleEvent;
    funcs->urlnotify = URLNotify;
    return NPERR_NO_ERROR;
}

__declspec(dllexport) NPError WINAPI NP_Initialize(NPNetscapeFuncs* host) {
    Log("initialize %u %u", host ? host->size : 0u, host ? host->version : 0u);
    if (!host) return NPERR_INVALID_FUNCTABLE_ERROR;
    // The host must share the major version, have at least this minor version, and give a table at
    // least as large as this build's.
    if ((host->version >> 8) != NP_VERSION_MAJOR || (host->version & 0xFF) < NP_VERSION_MINOR ||
        host->size < sizeof(NPNetscapeFuncs))
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if (g_settings.failInitialize) return g_settings.failInitialize;
    // The table is copied, so the host's pointer need not stay valid after this call.
    g_host = *host;
    if (g_host.uagent) Log("useragent %s", g_host.uagent(nullptr));
    return NPERR_NO_ERROR;
}

__declspec(dllexport) NPError WINAPI NP_Shutdown(void) {
    Log("shutdown");
    // Cleared to null entries, which the instances' calls check before calling.
    g_host = NPNetscapeFuncs{};
    // Normally 0; a test setting makes shutdown report its error.
    return g_settings.failShutdown;
}

} // extern "C"
