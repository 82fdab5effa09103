// The plug-in interface: selectors, record layouts and the exception frame macros.
#include <gtest/gtest.h>

#include "viewerplugin.h"

// Compiled as C in plugin_header_c.c, so its sizes show what a C compiler lays out for the same
// header.
extern "C" size_t PluginHeaderSizeFromC(int which);

// Selector and notification values are compared with fixed numbers, so any reordering of the
// header's enums fails here. Each table's count must exceed its highest tested selector.
TEST(PluginInterface, SelectorsAreTheFixedNumbers) {
    struct { int actual, fixed; const char* name; } cases[] = {
        {VpCoreSel_PushFrame, 2, "Core push frame"}, {VpCoreSel_PopFrame, 3, "Core pop frame"},
        {VpCoreSel_GetExceptionErrorCode, 4, "Core error code"}, {VpCoreSel_AtomFromString, 5, "Core atom"},
        {VpCoreSel_StringFromAtom, 7, "Core text of atom"}, {VpCoreSel_NewCallback, 8, "Core callback"},
        {VpCoreSel_GetTable, 10, "Core table"}, {VpSupportSel_GetErrorString, 4, "error text"},
        {VpSupportSel_ReplaceEntry, 10, "replace entry"}, {VpSupportSel_GetPrevEntry, 11, "replaced entry"},
        {VpSupportSel_FileSysReleaseText, 25, "release path"}, {VpSupportSel_FileGetDisplayPath, 37, "path"},
        {VpSupportSel_FileGetFileSys, 38, "file system"}, {VpCosSel_NewInteger, 7, "Cos integer"},
        {VpCosSel_DictKnown, 24, "Cos known"}, {VpPDModelSel_ViewDestCreate, 215, "new destination"},
        {VpPDModelSel_DestResolve, 271, "resolve"}, {VpPDModelSel_BookmarkGetCosObj, 63, "bookmark Cos"},
        {VpPDModelSel_DocGetID, 80, "identifier"}, {VpPDModelSel_DocClearFlags, 263, "clear flags"},
        {VpPDModelSel_PageAddAnnot, 154, "add annotation"}, {VpPDModelSel_AnnotSetOpen, 31, "set open"},
        {VpViewSel_RegisterNotification, 41, "register"}, {VpViewSel_DocClose, 47, "close"},
        {VpViewSel_DocSendAuxData, 224, "aux data"}, {VpViewSel_DocPrintPages, 228, "print"},
        {VpViewSel_DocIsExternal, 247, "external"}, {VpWinSel_WindowGetPlatformThing, 4, "window handle"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fixed, c.actual) << c.name;
    EXPECT_EQ(46, VpNotify_BookmarkDidChange);
    EXPECT_EQ(0x38, VpNotify_PDDocWillClose);
    EXPECT_GT(VP_VIEW_COUNT, (int)VpViewSel_DocIsExternal);
    EXPECT_GT(VP_PDMODEL_COUNT, (int)VpPDModelSel_DestResolve);
}

TEST(PluginInterface, CAndCppSeeOneLayout) {
    EXPECT_EQ(sizeof(VpFunctionTable), PluginHeaderSizeFromC(0));
    EXPECT_EQ(sizeof(VpSetupRecord), PluginHeaderSizeFromC(1));
    EXPECT_EQ(sizeof(VpHandshakeRecord), PluginHeaderSizeFromC(2));
    // VpPrintParams is pinned to 72 bytes as seen from C, and VpCallback to 8 bytes as seen from
    // C++.
    EXPECT_EQ(72u, PluginHeaderSizeFromC(3));
    EXPECT_EQ(sizeof(VpMainData), PluginHeaderSizeFromC(4));
    EXPECT_EQ(offsetof(VpHandshakeRecord, init), PluginHeaderSizeFromC(5));
    EXPECT_EQ(8u, sizeof(VpCallback));
}

namespace {

// A "Core" table with just the frame entries, the way the viewer keeps the chain.
VpExceptionFrame* g_top = nullptr;
// Holds the last raised code, so ErrorCode still reports it after the handler has finished.
int g_lastError = 0;
// Links the new frame in front of the current top, forming a singly linked chain.
void VPAPI Push(VpExceptionFrame* f) { f->previous = g_top; g_top = f; }
// Popping an empty chain does nothing.
void VPAPI Pop() { if (g_top) g_top = g_top->previous; }
int32_t VPAPI ErrorCode() { return g_lastError; }
// The top frame is unlinked before the jump, so a handler that raises again reaches the outer
// frame. At least one frame must be pushed beforehand, because f is dereferenced.
void VPAPI Raise(int32_t code) {
    VpExceptionFrame* f = g_top;
    g_top = f->previous;
    f->errorCode = g_lastError = code;
    longjmp(f->jump, 1);
}

// Fills only four slots of the caller's array, which must outlive the returned table. The single
// static table is overwritten on each call.
VpTable MakeCore(VpProc* entries) {
    entries[VpCoreSel_Raise] = (VpProc)&Raise;
    entries[VpCoreSel_PushFrame] = (VpProc)&Push;
    entries[VpCoreSel_PopFrame] = (VpProc)&Pop;
    entries[VpCoreSel_GetExceptionErrorCode] = (VpProc)&ErrorCode;
    static VpFunctionTable table;
    table = {sizeof(VpFunctionTable), VP_VERSION_20000, VP_CORE_COUNT, 0, entries};
    return &table;
}

// Runs raise(code) inside a frame nested in an outer frame; returns what the handlers saw.
int Guarded(VpTable core, int inner, int outer) {
    // volatile keeps the value assigned before longjmp from being lost when control returns
    // through setjmp.
    volatile int seen = 0;
    VP_DURING(core)
        VP_DURING(core)
            if (inner) VP_ENTRY(Core, Raise, core)(inner);
        VP_HANDLER(core)
            seen = VP_ERROR_CODE;
            // Raise has already popped the inner frame, so this second code goes to the outer
            // handler.
            if (outer) VP_ENTRY(Core, Raise, core)(outer);  // raised again to the outer frame
        VP_END_HANDLER
    VP_HANDLER(core)
        seen = 1000 + VP_ERROR_CODE;
    VP_END_HANDLER
    return seen;
}

} // namespace

// g_top is null after each run, so frames are popped on both the normal and the raising paths.
// Third case: the inner handler sees VP_ERR_GENERAL, then re-raises VP_ERR_PRINT(3), and the outer
// handler returns 1000 + VP_ERR_PRINT(3).
TEST(PluginInterface, ExceptionFramesNestAndUnwind) {
    VpProc entries[VP_CORE_COUNT] = {};
    VpTable core = MakeCore(entries);
    EXPECT_EQ(0, Guarded(core, 0, 0));
    EXPECT_EQ(nullptr, g_top);
    EXPECT_EQ(VP_ERR_GENERAL, Guarded(core, VP_ERR_GENERAL, 0));
    EXPECT_EQ(nullptr, g_top);
    EXPECT_EQ(1000 + VP_ERR_PRINT(3), Guarded(core, VP_ERR_GENERAL, VP_ERR_PRINT(3)));
    EXPECT_EQ(nullptr, g_top);
    // The error system of VP_ERR_PRINT(3) is 2.
    EXPECT_EQ(2u, VP_ERROR_SYSTEM(VP_ERR_PRINT(3)));
    // After all handlers have returned, GetExceptionErrorCode still gives the last raised code.
    EXPECT_EQ(VP_ERR_PRINT(3), VP_ENTRY(Core, GetExceptionErrorCode, core)());
}
