// The viewer program's outside: how it is registered, started and driven by automation.
//
// Program: <viewer folder>\Acrobat.exe, with the folders "plug_ins" and "Browser" beside it.
//
// Command line:
//   Acrobat.exe /register      writes the registration below and ends (exit code 0 on success)
//   Acrobat.exe /unregister    removes it and ends
//   Acrobat.exe [/Automation] [-Embedding] [file.pdf ...]
//       opens every named PDF file in a window of its own (title: the file name) and serves the
//       automation object "AcroExch.App". Only one viewer runs per session: a second start hands
//       its files to the running viewer and ends. The viewer ends when its last window is closed
//       and no automation object is held any more.
//
// Registration (/register):
//   HKCR "AcroExch.Document\shell\open\command"  default: "<program>" "%1"
//   HKCR "AcroExch.App\CLSID"                    default: kViewerAppClsidText
//   HKCR "CLSID\{...}\LocalServer32"             default: "<program>" /Automation
//   HKCR "CLSID\{...}\ProgID"                    default: AcroExch.App
//   HKCU "Software\Adobe\Adobe Acrobat\4.0\AdobeViewer"   the viewer's settings key
// With the environment variable TESS_VIEWER_REGROOT set to a key path, /register and
// /unregister work below HKCU\<that path> instead ("Classes" for HKCR, "User" for HKCU), so
// that tests never touch the session's real registration.
//
// Automation: dispatch interfaces, called by dispatch id (IDispatch::Invoke); names answer
// GetIDsOfNames too.
#pragma once
#include <windows.h>

namespace viewer {

constexpr const char* kAppProgId = "AcroExch.App";
constexpr const char* kDocumentProgId = "AcroExch.Document";
// {D1C94BFA-D61C-4CF9-B520-4C7FF628B143}
constexpr GUID kViewerAppClsid = {0xd1c94bfa, 0xd61c, 0x4cf9, {0xb5, 0x20, 0x4c, 0x7f, 0xf6, 0x28, 0xb1, 0x43}};
constexpr const char* kViewerAppClsidText = "{D1C94BFA-D61C-4CF9-B520-4C7FF628B143}";

constexpr const char* kOpenCommandKey = "AcroExch.Document\\shell\\open\\command";
constexpr const char* kViewerSettingsKey = "Software\\Adobe\\Adobe Acrobat\\4.0\\AdobeViewer";
constexpr const char* kRegRootVariable = "TESS_VIEWER_REGROOT";

constexpr const char* kProgramName = "Acrobat.exe";
constexpr const char* kPluginFolder = "plug_ins";
constexpr const char* kBrowserFolder = "Browser";

// Top-level windows: one per open document (title: the file name) and one hidden window of the
// running viewer that takes the files of later starts.
constexpr const char* kDocumentWindowClass = "TessViewerDocument";
constexpr const char* kInstanceWindowClass = "TessViewerInstance";
constexpr const char* kInstanceMutexName = "TessViewerInstance";

// AcroExch.App
enum AppDispId : DISPID {
    kAppToolButtonRemove = 8,   // (BSTR name) -> VARIANT_BOOL
    kAppMenuItemRemove = 10,    // (BSTR name) -> VARIANT_BOOL
    kAppGetNumAVDocs = 13,      // () -> I4
    kAppGetAVDoc = 14,          // (I4 index from 0) -> DISPATCH AcroAVDoc, null when none
    kAppGetActiveDoc = 15,      // () -> DISPATCH AcroAVDoc, null when none
    // Read back for tests: every name passed to MenuItemRemove / ToolButtonRemove since the viewer
    // started, in call order, each followed by "\n".
    kAppGetRemovedMenuItems = 0x7001,   // () -> BSTR
    kAppGetRemovedToolButtons = 0x7002, // () -> BSTR
    // The plug-ins that loaded: "FILE\tNAME\tINITIALISED(0|1)\n" each, in loading order.
    kAppGetPlugins = 0x7004,            // () -> BSTR
    // The viewer's log: plug-ins refused, alerts shown, viewer errors no handler took; a line each.
    kAppGetViewerLog = 0x7005,          // () -> BSTR
    // Pages printed: "PATH\tFIRST\tLAST\tCOPIES\n" each (pages from 0, the last included).
    kAppGetPrintRecords = 0x7006,       // () -> BSTR
    // Chooses the menu item of that name (as a click on it would) once the call has returned;
    // false when no enabled item has that name.
    kAppExecuteMenuItem = 0x7007,       // (BSTR name) -> VARIANT_BOOL
    // Every menu item: "MENU\tNAME\tTITLE\tENABLED(0|1)\n" each.
    kAppGetMenuItems = 0x7008           // () -> BSTR
};

// AcroAVDoc (a document window)
enum AVDocDispId : DISPID {
    kAVDocGetPDDoc = 2,          // () -> DISPATCH AcroPDDoc, null when the window is closed
    kAVDocGetAVPageView = 3,     // () -> DISPATCH AcroAVPageView, null when the window is closed
    kAVDocGetTitle = 11,         // () -> BSTR the window title (the file name)
    // For tests and checks: what a user does in the window, and what the document holds.
    // Closes the document as the user closes its window (through the plug-ins' close entry).
    kAVDocClose = 0x7010,        // () -> VARIANT_BOOL, false when it was not open
    // The auxiliary data the document received last: its type ("" for none) and its bytes.
    kAVDocGetAuxDataType = 0x7011,   // () -> BSTR
    kAVDocGetAuxData = 0x7012,       // () -> VT_ARRAY|VT_UI1
    // The bookmark tree in pre-order, the root left out: "LEVEL\tPAGE\tOPEN(0|1)\tTITLE\n"
    // each; level 1 is the top level, page -1 a bookmark that leads to no page.
    kAVDocGetBookmarks = 0x7013,     // () -> BSTR
    // A new bookmark leading to page (fit to the window), last child of the bookmark at that
    // pre-order index of the tree (0, the default: the root, so a new top-level bookmark).
    kAVDocAddBookmark = 0x7014,      // (BSTR title, I4 page [, I4 parent]) -> VARIANT_BOOL
    // Retitles / deletes the bookmark at a pre-order index (from 1).
    kAVDocRenameBookmark = 0x7015,   // (I4 index, BSTR title) -> VARIANT_BOOL
    kAVDocDeleteBookmark = 0x7016,   // (I4 index) -> VARIANT_BOOL
    // The annotations of a page: "SUBTYPE\tLEFT\tTOP\tRIGHT\tBOTTOM\tOPEN(0|1)\tTITLE\tTEXT\n"
    // each, coordinates in points; a backslash, tab, carriage return or line feed in a title or
    // text is written as \\, \t, \r, \n.
    kAVDocGetAnnots = 0x7017,        // (I4 page) -> BSTR
    // A new text note on a page (rectangle in points, default 72 720 90 702).
    kAVDocAddTextNote = 0x7018       // (I4 page, BSTR text [, BSTR title [, I4 left, I4 top, I4 right, I4 bottom]]) -> VARIANT_BOOL
};

// AcroPDDoc (the document)
enum PDDocDispId : DISPID {
    kPDDocGetNumPages = 6        // () -> I4
};

// AcroAVPageView (the page shown in a window)
enum PageViewDispId : DISPID {
    kPageViewGoTo = 1,           // (I4 page from 0) -> VARIANT_BOOL, false when out of range
    kPageViewGetPageNum = 0x7003 // () -> I4 the page shown, from 0
};

} // namespace viewer
