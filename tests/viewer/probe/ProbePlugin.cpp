// A plug-in for the host's tests, built on the plug-in frame. It writes a line for every
// notification it gets and exports a few functions that the tests call to make it use the
// viewer: errors inside its exception frames, a handler that raises, the replaced close entry.
// PROBE_NAME and PROBE_MODERN (tables at 0x40000 only) are set by the build.
#include <string>

#include "PluginFrame.h"

namespace {

std::string g_events;
int g_raiseOnPageChange = 0;

void Note(const std::string& line) { g_events += line + "\n"; }

const plugin::Tables& T() { return plugin::tables(); }

std::string TitleOf(VpAVDoc doc) {
    char title[256] = {};
    VpAVWindow window = VP_ENTRY(View, DocGetWindow, T().view)(doc);
    int32_t n = VP_ENTRY(View, WindowGetTitle, T().view)(window, title, sizeof title - 1);
    return std::string(title, n > 0 ? static_cast<size_t>(n) : 0);
}

void VPAPI OnDocDidOpen(VpAVDoc doc, int32_t error, void*) {
    Note("open " + (doc ? TitleOf(doc) : std::string("-")) + " " + std::to_string(error));
}
void VPAPI OnDocWillClose(VpAVDoc doc, void*) { Note("will-close " + TitleOf(doc)); }
void VPAPI OnDocDidClose(VpAVDoc, void*) { Note("did-close"); }
void VPAPI OnPDDocWillClose(VpPDDoc doc, void*) {
    Note("pd-will-close " + std::to_string(VP_ENTRY(PDModel, DocGetNumPages, T().pdmodel)(doc)));
}
void VPAPI OnPageChanged(VpPageView view, int32_t flags, void*) {
    if (g_raiseOnPageChange) VP_ENTRY(Core, Raise, T().core)(g_raiseOnPageChange);  // no frame of its own
    Note("page " + std::to_string(VP_ENTRY(View, PageViewGetPageNum, T().view)(view)) + " flags " +
         std::to_string(flags));
}
void VPAPI OnAnnotCreated(VpAnnot, VpPDPage page, void*) {
    Note("annot-created " + std::to_string(VP_ENTRY(PDModel, PageGetNumber, T().pdmodel)(page)));
}
void VPAPI OnBookmarkChanged(VpBookmark bookmark, VpAtom key, void*) {
    char title[128] = {};
    int32_t n = VP_ENTRY(PDModel, BookmarkGetTitle, T().pdmodel)(bookmark, title, sizeof title - 1);
    Note("bookmark-changed " + std::string(title, n > 0 ? static_cast<size_t>(n) : 0) + " " +
         VP_ENTRY(Core, StringFromAtom, T().core)(key));
}

VpBool VPAPI CloseReplacement(VpAVDoc doc, VpBool noSave) {
    Note("close-entry " + std::to_string(noSave));
    return plugin::CloseWithoutSaving(doc);
}

VpBool VPAPI PluginInit() {
    plugin::RegisterNotification(VpNotify_DocDidOpen, reinterpret_cast<void*>(&OnDocDidOpen));
    plugin::RegisterNotification(VpNotify_DocWillClose, reinterpret_cast<void*>(&OnDocWillClose));
    plugin::RegisterNotification(VpNotify_DocDidClose, reinterpret_cast<void*>(&OnDocDidClose));
    plugin::RegisterNotification(VpNotify_PDDocWillClose, reinterpret_cast<void*>(&OnPDDocWillClose));
    plugin::RegisterNotification(VpNotify_PageViewDidChange, reinterpret_cast<void*>(&OnPageChanged));
    plugin::RegisterNotification(VpNotify_AnnotDidCreate, reinterpret_cast<void*>(&OnAnnotCreated));
    plugin::RegisterNotification(VpNotify_BookmarkDidChange, reinterpret_cast<void*>(&OnBookmarkChanged));
    Note("init");
    return 1;
}

VpBool VPAPI PluginUnload() {
    Note("unload");
    return 1;
}

#ifdef PROBE_MODERN
constexpr plugin::TableVersions kAll = {VP_VERSION_40000, VP_VERSION_40000};
constexpr plugin::TableVersions kWin = kAll;
#else
constexpr plugin::TableVersions kAll = {VP_VERSION_20002, VP_VERSION_20002};
constexpr plugin::TableVersions kWin = {VP_VERSION_20002, VP_VERSION_20000};
#endif

} // namespace

const plugin::Description kPluginDescription = {PROBE_NAME, kAll, kAll, kAll, kAll, kWin,
                                                &PluginInit, &PluginUnload, nullptr, nullptr};

extern "C" {

__declspec(dllexport) const char* ProbeEvents() { return g_events.c_str(); }
__declspec(dllexport) void ProbeClearEvents() { g_events.clear(); }
__declspec(dllexport) void ProbeRaiseOnPageChange(int code) { g_raiseOnPageChange = code; }
__declspec(dllexport) void ProbeReplaceClose() { plugin::ReplaceCloseEntry(reinterpret_cast<void*>(&CloseReplacement)); }

// Runs one case inside the plug-in's exception frames; what the handler saw (0: no error).
__declspec(dllexport) int ProbeCatch(int which) {
    volatile int seen = 0;
    VP_DURING(T().core)
        switch (which) {
        case 1:   // raised by the plug-in itself
            VP_ENTRY(Core, Raise, T().core)(VP_ERR_PRINT(7));
            break;
        case 2:   // a handle the viewer never made
            VP_ENTRY(PDModel, BookmarkGetTitle, T().pdmodel)(reinterpret_cast<VpBookmark>(0x1234), nullptr, 0);
            break;
        case 3:   // an inner handler raises again to the outer frame
            VP_DURING(T().core)
                VP_ENTRY(Core, Raise, T().core)(5);
            VP_HANDLER(T().core)
                VP_ENTRY(Core, Raise, T().core)(VP_ERROR_CODE + 1);
            VP_END_HANDLER
            break;
        case 4:   // a selector the viewer does not implement
            T().core->entries[6]();
            break;
        case 5:   // a table the viewer never handed out
            static VpFunctionTable forged = {sizeof(VpFunctionTable), VP_VERSION_20002, VP_VIEW_COUNT, 0,
                                             T().view->entries};
            VP_ENTRY(Support, ReplaceEntry, T().support)(&forged, VpViewSel_DocClose, nullptr, 0);
            break;
        default:
            break;
        }
    VP_HANDLER(T().core)
        seen = VP_ERROR_CODE;
    VP_END_HANDLER
    return seen;
}

} // extern "C"
