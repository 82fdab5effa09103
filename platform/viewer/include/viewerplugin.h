/*
 * The viewer's plug-in interface.
 *
 * A plug-in is a library with the extension ".api" in the viewer's "plug_ins" folder. The viewer
 * loads it, calls its exported `PlugInMain`, then the set-up procedure that `PlugInMain` handed
 * back, then the handshake callback that the set-up procedure made, and last the init callback
 * that the handshake filled in. From then on the plug-in reaches the viewer only through function
 * tables, and the viewer reaches the plug-in only through callbacks and notifications.
 *
 * Function tables. A table is an array of entries addressed by selector (selector 0 is unused),
 * acquired by name atom and version through the "Core" table, which the viewer hands over at
 * set-up. Tables: "Core", "AcroSupport", "Cos", "PDModel", "AcroView", "Win". Each table below is
 * an X-list of (table, name, selector, result, arguments); from it this header makes the selector
 * constants (VpCoreSel_Raise...), the entry types (VpCore_Raise_t...) and the typed access
 * VP_ENTRY(Core, Raise, coreTable)(code).
 *
 * Records handed across the interface keep a size and a version field first; on 64-bit they take
 * natural alignment, pointer members are 8 bytes. The print parameter record is the exception:
 * it keeps its fixed 72-byte layout.
 *
 * Conventions: coordinates and zoom are 16.16 fixed point; pages count from 0; a VpBool is 0 or
 * 1; every handle is an opaque pointer that the viewer owns unless an entry says otherwise.
 */
#ifndef VIEWERPLUGIN_H
#define VIEWERPLUGIN_H

#include <stddef.h>
#include <stdint.h>
#include <setjmp.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VPAPI __cdecl

/* ---- Basic types ---------------------------------------------------------------------------- */

typedef int32_t VpBool;
typedef int32_t VpFixed;   /* 16.16 fixed point */
typedef uint16_t VpAtom;   /* the viewer's 16-bit atom of a text; 0 is no atom */
#define VP_NO_ATOM ((VpAtom)0)

typedef struct VpFixedRect {
    VpFixed left;
    VpFixed top;
    VpFixed right;
    VpFixed bottom;
} VpFixedRect;

/* A procedure of any signature, as kept in a function table. */
typedef void (VPAPI *VpProc)(void);

/* Opaque handles. */
typedef struct VpExtensionRec_ *VpExtension;   /* one loaded plug-in */
typedef struct VpCallbackRec_ *VpCallback;     /* a procedure made a callback of an extension */
typedef struct VpAVDocRec_ *VpAVDoc;           /* a document window */
typedef struct VpPageViewRec_ *VpPageView;     /* the page view of a document window */
typedef struct VpAVWindowRec_ *VpAVWindow;     /* the viewer's window object */
typedef struct VpPDDocRec_ *VpPDDoc;           /* a PDF document */
typedef struct VpPDPageRec_ *VpPDPage;         /* an acquired page */
typedef struct VpBookmarkRec_ *VpBookmark;
typedef struct VpAnnotRec_ *VpAnnot;
typedef struct VpActionRec_ *VpAction;
typedef struct VpDestRec_ *VpDest;             /* a view destination */
typedef struct VpCosDocRec_ *VpCosDoc;
typedef struct VpCosObjRec_ *VpCosObj;
typedef struct VpFileRec_ *VpFile;
typedef struct VpFileSysRec_ *VpFileSys;
typedef struct VpMenuBarRec_ *VpMenuBar;
typedef struct VpMenuRec_ *VpMenu;
typedef struct VpMenuItemRec_ *VpMenuItem;
typedef struct VpCursorRec_ *VpCursor;

/* ---- Function tables ------------------------------------------------------------------------ */

typedef struct VpFunctionTable {
    uint32_t size;      /* sizeof(VpFunctionTable) */
    uint32_t version;   /* the version this table was acquired at */
    uint32_t count;     /* entries[0 .. count-1]; entries[0] is unused */
    uint32_t reserved;
    VpProc *entries;
} VpFunctionTable;

typedef VpFunctionTable *VpTable;

/* Table names (made atoms with Core AtomFromString before asking for a table). */
#define VP_TABLE_CORE "Core"
#define VP_TABLE_SUPPORT "AcroSupport"
#define VP_TABLE_COS "Cos"
#define VP_TABLE_PDMODEL "PDModel"
#define VP_TABLE_VIEW "AcroView"
#define VP_TABLE_WIN "Win"

/* Table versions the viewer offers. A table is asked for at one exact version; a plug-in that
 * accepts older ones asks again one version lower. */
#define VP_VERSION_20000 0x20000u
#define VP_VERSION_20001 0x20001u
#define VP_VERSION_20002 0x20002u
#define VP_VERSION_20003 0x20003u
#define VP_VERSION_40000 0x40000u

/* ---- Exception frames ----------------------------------------------------------------------- */

/* A viewer error raised inside a frame (by an entry that fails, or by Core Raise) pops the frame
 * and jumps to its handler with the error code in the frame. Frames nest; the viewer keeps the
 * chain. Leave a frame's body only through its end (no return/goto/break out of VP_DURING): the
 * frame must be popped. Locals changed in the body and read in the handler must be volatile.
 * The jump does not run destructors of C++ objects between the raise and the frame: keep such
 * objects outside the body, or in a frame of their own that catches and cleans up. */
typedef struct VpExceptionFrame {
    struct VpExceptionFrame *previous;   /* kept by the viewer */
    int32_t errorCode;                   /* set by the viewer before it jumps */
    int32_t reserved;
    jmp_buf jump;
} VpExceptionFrame;

/* Error codes: bits 16-23 hold the error's system (0: general), the low 16 bits its number. */
#define VP_ERROR_SYSTEM(code) (((uint32_t)(code) >> 16) & 0xffu)
#define VP_ERR_GENERAL 1          /* an unspecified failure */
#define VP_ERR_NO_MEMORY 2
#define VP_ERR_BAD_PARAMETER 3
#define VP_ERR_NOT_FOUND 4
#define VP_ERR_BAD_OBJECT 5       /* a handle that is no longer valid */
#define VP_ERR_PDMODEL(n) ((int32_t)(0x10000 | (n)))   /* errors of the document model */
#define VP_ERR_PRINT(n) ((int32_t)(0x20000 | (n)))     /* errors of printing */

/* ---- "Core" --------------------------------------------------------------------------------- */

#define VP_CORE_TABLE(X)                                                                           \
    X(Core, Raise, 1, void, (int32_t errorCode))                                                   \
    X(Core, PushFrame, 2, void, (VpExceptionFrame * frame))                                        \
    X(Core, PopFrame, 3, void, (void))                                                             \
    X(Core, GetExceptionErrorCode, 4, int32_t, (void))                                             \
    X(Core, AtomFromString, 5, VpAtom, (const char *text))                                         \
    X(Core, StringFromAtom, 7, const char *, (VpAtom atom))                                        \
    X(Core, NewCallback, 8, VpCallback, (VpExtension extension, void *proc))                       \
    X(Core, GetTable, 10, VpTable, (VpAtom name, uint32_t version))
#define VP_CORE_COUNT 11

/* ---- "AcroSupport" -------------------------------------------------------------------------- */

/* Replace flags: 1 the replacement may itself be replaced by a later plug-in. */
#define VP_REPLACE_REPLACEABLE 1

#define VP_SUPPORT_TABLE(X)                                                                        \
    X(Support, GetErrorString, 4, char *, (int32_t errorCode, char *buffer, int32_t size))         \
    X(Support, ReplaceEntry, 10, void,                                                             \
      (VpTable table, uint32_t selector, VpCallback replacement, int32_t flags))                   \
    X(Support, GetPrevEntry, 11, VpProc, (VpCallback replacement))                                 \
    X(Support, FileSysReleaseText, 25, void, (VpFileSys fileSys, char *text))                      \
    X(Support, FileGetDisplayPath, 37, char *, (VpFile file))                                      \
    X(Support, FileGetFileSys, 38, VpFileSys, (VpFile file))
#define VP_SUPPORT_COUNT 39

/* ---- "Cos" ---------------------------------------------------------------------------------- */

#define VP_COS_TABLE(X)                                                                            \
    X(Cos, ObjEqual, 1, VpBool, (VpCosObj first, VpCosObj second))                                \
    X(Cos, NewInteger, 7, VpCosObj, (VpCosDoc doc, VpBool indirect, int32_t value))                \
    X(Cos, IntegerValue, 16, int32_t, (VpCosObj obj))                                              \
    X(Cos, DictGet, 21, VpCosObj, (VpCosObj dict, VpAtom key))                                     \
    X(Cos, DictPut, 22, void, (VpCosObj dict, VpAtom key, VpCosObj value))                         \
    X(Cos, DictKnown, 24, VpBool, (VpCosObj dict, VpAtom key))
#define VP_COS_COUNT 25

/* ---- "PDModel" ------------------------------------------------------------------------------ */

/* PDModel AddAnnot: the index after which the annotation goes; VP_ADD_LAST after the last. */
#define VP_ADD_LAST (-2)
/* PDModel ClearDocFlags: the document needs saving. */
#define VP_PDDOC_NEEDS_SAVE 1

#define VP_PDMODEL_TABLE(X)                                                                        \
    X(PDModel, ActionNewFromDest, 2, VpAction, (VpPDDoc doc, VpDest dest, VpPDDoc destDoc))        \
    X(PDModel, ActionGetDest, 8, VpDest, (VpAction action))                                        \
    X(PDModel, AnnotCreate, 14, VpAnnot,                                                           \
      (VpPDPage page, VpAtom subtype, const VpFixedRect *rect))                                    \
    X(PDModel, AnnotIsValid, 15, VpBool, (VpAnnot annot))                                          \
    X(PDModel, AnnotGetSubtype, 16, VpAtom, (VpAnnot annot))                                       \
    X(PDModel, AnnotGetRect, 17, void, (VpAnnot annot, VpFixedRect * rect))                        \
    X(PDModel, AnnotGetTitle, 22, int32_t, (VpAnnot annot, char *buffer, int32_t size))            \
    X(PDModel, AnnotSetTitle, 23, void, (VpAnnot annot, const char *title, int32_t length))        \
    X(PDModel, AnnotGetCosObj, 26, VpCosObj, (VpAnnot annot))                                      \
    X(PDModel, AnnotGetText, 28, int32_t, (VpAnnot annot, char *buffer, int32_t size))             \
    X(PDModel, AnnotSetText, 29, void, (VpAnnot annot, const char *text, int32_t length))          \
    X(PDModel, AnnotIsOpen, 30, VpBool, (VpAnnot annot))                                           \
    X(PDModel, AnnotSetOpen, 31, void, (VpAnnot annot, VpBool open))                               \
    X(PDModel, BookmarkAddNewSibling, 38, VpBookmark, (VpBookmark anchor, const char *title))      \
    X(PDModel, BookmarkAddNewChild, 39, VpBookmark, (VpBookmark parent, const char *title))        \
    X(PDModel, BookmarkAddNext, 45, void, (VpBookmark anchor, VpBookmark next))                    \
    X(PDModel, BookmarkAddChild, 46, void, (VpBookmark parent, VpBookmark child))                  \
    X(PDModel, BookmarkUnlink, 47, void, (VpBookmark bookmark))                                    \
    X(PDModel, BookmarkIsValid, 48, VpBool, (VpBookmark bookmark))                                 \
    X(PDModel, BookmarkGetFirstChild, 50, VpBookmark, (VpBookmark bookmark))                       \
    X(PDModel, BookmarkGetNext, 52, VpBookmark, (VpBookmark bookmark))                             \
    X(PDModel, BookmarkGetIndent, 54, int32_t, (VpBookmark bookmark))                              \
    X(PDModel, BookmarkGetTitle, 55, int32_t, (VpBookmark bookmark, char *buffer, int32_t size))   \
    X(PDModel, BookmarkSetTitle, 56, void, (VpBookmark bookmark, const char *title, int32_t length)) \
    X(PDModel, BookmarkHasChildren, 57, VpBool, (VpBookmark bookmark))                             \
    X(PDModel, BookmarkSetOpen, 59, void, (VpBookmark bookmark, VpBool open))                      \
    X(PDModel, BookmarkGetAction, 60, VpAction, (VpBookmark bookmark))                             \
    X(PDModel, BookmarkSetAction, 61, void, (VpBookmark bookmark, VpAction action))                \
    X(PDModel, BookmarkEqual, 62, VpBool, (VpBookmark first, VpBookmark second))                   \
    X(PDModel, BookmarkGetCosObj, 63, VpCosObj, (VpBookmark bookmark))                             \
    X(PDModel, DocGetCosDoc, 78, VpCosDoc, (VpPDDoc doc))                                          \
    X(PDModel, DocGetFile, 79, VpFile, (VpPDDoc doc))                                              \
    X(PDModel, DocGetID, 80, int32_t,                                                              \
      (VpPDDoc doc, int32_t element, uint8_t * buffer, int32_t count))                             \
    X(PDModel, DocGetBookmarkRoot, 82, VpBookmark, (VpPDDoc doc))                                  \
    X(PDModel, DocGetNumPages, 83, int32_t, (VpPDDoc doc))                                         \
    X(PDModel, DocAcquirePage, 84, VpPDPage, (VpPDDoc doc, int32_t pageNum))                       \
    X(PDModel, TextToSystem, 117, void, (const char *source, char *destination, int32_t length))   \
    X(PDModel, PageGetNumber, 137, int32_t, (VpPDPage page))                                       \
    X(PDModel, PageRelease, 138, void, (VpPDPage page))                                            \
    X(PDModel, PageGetAnnot, 152, VpAnnot, (VpPDPage page, int32_t index))                         \
    X(PDModel, PageAddAnnot, 154, void, (VpPDPage page, int32_t addAfter, VpAnnot annot))          \
    X(PDModel, PageRemoveAnnot, 155, void, (VpPDPage page, int32_t index))                         \
    X(PDModel, PageGetNumAnnots, 157, int32_t, (VpPDPage page))                                    \
    X(PDModel, ViewDestCreate, 215, VpDest,                                                        \
      (VpPDDoc doc, VpPDPage page, VpAtom fitType, const VpFixedRect *rect, VpFixed zoom,          \
       int32_t reserved))                                                                          \
    X(PDModel, ViewDestIsValid, 217, VpBool, (VpDest dest))                                        \
    X(PDModel, ViewDestGetAttr, 218, void,                                                         \
      (VpDest dest, int32_t * pageNum, VpAtom * fitType, VpFixedRect * rect, VpFixed * zoom))      \
    X(PDModel, DocClearFlags, 263, void, (VpPDDoc doc, int32_t flags))                             \
    X(PDModel, DestResolve, 271, VpDest, (VpDest dest, VpPDDoc doc))
#define VP_PDMODEL_COUNT 272

/* ---- "AcroView" ----------------------------------------------------------------------------- */

/* Alert icons. */
#define VP_ALERT_ERROR 0
#define VP_ALERT_WARNING 1
#define VP_ALERT_NOTE 2
#define VP_ALERT_QUESTION 3

/* View modes of a document window. */
#define VP_VIEW_PAGE_ONLY 1
#define VP_VIEW_THUMBNAILS 2
#define VP_VIEW_BOOKMARKS 3

/* Standard cursors. */
#define VP_CURSOR_ARROW 1111
#define VP_CURSOR_WAIT 1112

/* Change flags of the page-view notification: bit 2, the page number changed. */
#define VP_PAGEVIEW_PAGE_CHANGED 2

/* Print parameter record: a fixed layout of 72 bytes, little-endian (natural alignment gives
 * exactly these offsets). Fields the caller does not set are 0. */
typedef struct VpPrintParams {
    uint32_t size;             /*  0: 72 */
    int16_t interactive;       /*  4: show the print dialog */
    int16_t cancelDialog;      /*  6: show a cancel dialog */
    int32_t firstPage;         /*  8 */
    int32_t lastPage;          /* 12: included */
    int32_t psLevel;           /* 16: PostScript level */
    int16_t binaryOk;          /* 20 */
    int16_t shrinkToFit;       /* 22 */
    VpAtom deviceName;         /* 24: atom of the printer's name; atom of "" is the default printer */
    uint16_t reserved26;       /* 26 */
    uint32_t value28;          /* 28 */
    uint32_t value32;          /* 32 */
    int16_t value36;           /* 36 */
    uint8_t reserved38[18];    /* 38 .. 55 */
    int16_t value56;           /* 56 */
    int16_t value58;           /* 58 */
    int16_t value60;           /* 60 */
    int16_t value62;           /* 62 */
    int16_t value64;           /* 64 */
    uint16_t reserved66;       /* 66 */
    uint32_t value68;          /* 68 */
} VpPrintParams;

/* Callback procedures handed to AcroView entries. */
typedef VpBool (VPAPI *VpDocEnumProc)(VpAVDoc doc, void *clientData);      /* false stops */
typedef void (VPAPI *VpMenuExecuteProc)(void *clientData);
typedef VpBool (VPAPI *VpMenuEnabledProc)(void *clientData);

#define VP_VIEW_TABLE(X)                                                                           \
    X(View, Alert, 5, int32_t,                                                                     \
      (int32_t icon, const char *message, const char *button1, const char *button2,                \
       const char *button3, VpBool beep))                                                          \
    X(View, GetActiveDoc, 12, VpAVDoc, (void))                                                     \
    X(View, EnumDocs, 14, void, (VpCallback proc, void *clientData))                               \
    X(View, GetMenubar, 16, VpMenuBar, (void))                                                     \
    X(View, RegisterNotification, 41, void,                                                        \
      (int32_t notification, VpExtension extension, VpCallback proc, void *clientData))            \
    X(View, DocClose, 47, VpBool, (VpAVDoc doc, VpBool noSave))                                    \
    X(View, DocGetPDDoc, 48, VpPDDoc, (VpAVDoc doc))                                               \
    X(View, DocGetPageView, 49, VpPageView, (VpAVDoc doc))                                         \
    X(View, DocGetWindow, 50, VpAVWindow, (VpAVDoc doc))                                           \
    X(View, DocSetViewMode, 52, void, (VpAVDoc doc, int32_t mode))                                 \
    X(View, MenubarAcquireMenuByName, 71, VpMenu, (VpMenuBar menubar, const char *name))           \
    X(View, MenuAcquireMenuItemByName, 74, VpMenuItem, (VpMenu menu, const char *name))            \
    X(View, MenuRelease, 80, void, (VpMenu menu))                                                  \
    X(View, MenuGetMenuItemIndex, 86, int32_t, (VpMenu menu, VpMenuItem item))                     \
    X(View, MenuAddMenuItem, 89, void, (VpMenu menu, VpMenuItem item, int32_t index))              \
    X(View, MenuItemNew, 90, VpMenuItem,                                                           \
      (const char *title, const char *name, VpMenu submenu, int32_t shortcut, int32_t flags,       \
       void *icon, VpExtension extension))                                                         \
    X(View, MenuItemSetExecuteProc, 99, void,                                                      \
      (VpMenuItem item, VpCallback proc, void *clientData))                                        \
    X(View, MenuItemSetEnabledProc, 100, void,                                                     \
      (VpMenuItem item, VpCallback proc, void *clientData))                                        \
    X(View, PageViewGetAVDoc, 107, VpAVDoc, (VpPageView pageView))                                 \
    X(View, PageViewGetPage, 109, VpPDPage, (VpPageView pageView))                                 \
    X(View, PageViewGetPageNum, 112, int32_t, (VpPageView pageView))                               \
    X(View, PageViewGoTo, 117, void, (VpPageView pageView, int32_t pageNum))                       \
    X(View, PageViewDrawNow, 127, void, (VpPageView pageView))                                     \
    X(View, GetStdCursor, 159, VpCursor, (int32_t cursorId))                                       \
    X(View, SetCursor, 160, void, (VpCursor cursor))                                               \
    X(View, GetCursor, 161, VpCursor, (void))                                                      \
    X(View, WindowShow, 187, void, (VpAVWindow window))                                            \
    X(View, WindowHide, 188, void, (VpAVWindow window))                                            \
    X(View, WindowGetTitle, 193, int32_t, (VpAVWindow window, char *buffer, int32_t size))         \
    X(View, PageViewGetFirstVisiblePageNum, 219, int32_t, (VpPageView pageView))                   \
    X(View, PageViewGetLastVisiblePageNum, 220, int32_t, (VpPageView pageView))                    \
    X(View, DocSendAuxData, 224, VpBool,                                                           \
      (VpAVDoc doc, VpAtom dataType, const void *data, int32_t length))                            \
    X(View, DocPrintPages, 228, void, (VpAVDoc doc, const VpPrintParams *params))                  \
    X(View, DocIsExternal, 247, VpBool, (VpAVDoc doc))
#define VP_VIEW_COUNT 248

/* ---- "Win" ---------------------------------------------------------------------------------- */

#define VP_WIN_TABLE(X) X(Win, WindowGetPlatformThing, 4, HWND, (VpAVWindow window))
#define VP_WIN_COUNT 5

/* ---- Selectors, entry types and typed access ------------------------------------------------ */

#define VP_MAKE_SELECTOR(table, name, selector, result, args) Vp##table##Sel_##name = selector,
#define VP_MAKE_ENTRY_TYPE(table, name, selector, result, args) \
    typedef result(VPAPI *Vp##table##_##name##_t) args;

enum VpCoreSelector { VP_CORE_TABLE(VP_MAKE_SELECTOR) };
enum VpSupportSelector { VP_SUPPORT_TABLE(VP_MAKE_SELECTOR) };
enum VpCosSelector { VP_COS_TABLE(VP_MAKE_SELECTOR) };
enum VpPDModelSelector { VP_PDMODEL_TABLE(VP_MAKE_SELECTOR) };
enum VpViewSelector { VP_VIEW_TABLE(VP_MAKE_SELECTOR) };
enum VpWinSelector { VP_WIN_TABLE(VP_MAKE_SELECTOR) };

VP_CORE_TABLE(VP_MAKE_ENTRY_TYPE)
VP_SUPPORT_TABLE(VP_MAKE_ENTRY_TYPE)
VP_COS_TABLE(VP_MAKE_ENTRY_TYPE)
VP_PDMODEL_TABLE(VP_MAKE_ENTRY_TYPE)
VP_VIEW_TABLE(VP_MAKE_ENTRY_TYPE)
VP_WIN_TABLE(VP_MAKE_ENTRY_TYPE)

/* The entry `name` of a table of kind `table` (Core, Support, Cos, PDModel, View, Win), typed:
 *     VP_ENTRY(View, GetActiveDoc, viewTable)()                                                  */
#define VP_ENTRY(table, name, tableHandle) \
    ((Vp##table##_##name##_t)((tableHandle)->entries[Vp##table##Sel_##name]))

/* Exception frame around a block of viewer calls:
 *     VP_DURING(core)
 *         ... viewer calls ...
 *     VP_HANDLER(core)
 *         ... VP_ERROR_CODE is the error raised ...
 *     VP_END_HANDLER                                                                            */
#define VP_DURING(core)                                   \
    {                                                     \
        VpExceptionFrame vpFrame_;                        \
        VP_ENTRY(Core, PushFrame, core)(&vpFrame_);       \
        if (setjmp(vpFrame_.jump) == 0) {
#define VP_HANDLER(core)                                  \
        VP_ENTRY(Core, PopFrame, core)();                 \
        } else {
#define VP_END_HANDLER                                    \
        }                                                 \
    }
#define VP_ERROR_CODE (vpFrame_.errorCode)

/* ---- Notifications -------------------------------------------------------------------------- */

/* Registered with View RegisterNotification (notification, extension, callback of the handler,
 * client data). The handler receives the arguments below and the client data last. */
enum VpNotification {
    VpNotify_DocDidOpen = 4,           /* (VpAVDoc doc, int32_t error, void *clientData) */
    VpNotify_DocDidActivate = 5,       /* (VpAVDoc doc, void *clientData) */
    VpNotify_DocWillClose = 7,         /* (VpAVDoc doc, void *clientData) */
    VpNotify_DocDidClose = 8,          /* (VpAVDoc doc, void *clientData) */
    VpNotify_PageViewDidChange = 0x0e, /* (VpPageView pageView, int32_t flags, void *clientData) */
    VpNotify_PageDidRemoveAnnot = 0x26,/* (VpPDPage page, VpAnnot annot, void *clientData) */
    VpNotify_AnnotDidCreate = 0x27,    /* (VpAnnot annot, VpPDPage page, void *clientData) */
    VpNotify_AnnotDidChange = 0x29,    /* (VpAnnot annot, VpAtom key, void *clientData) */
    VpNotify_BookmarkDidChange = 46,   /* (VpBookmark bookmark, VpAtom key, void *clientData) */
    VpNotify_PDDocWillClose = 0x38     /* (VpPDDoc doc, void *clientData) */
};

typedef void (VPAPI *VpDocDidOpenProc)(VpAVDoc doc, int32_t error, void *clientData);
typedef void (VPAPI *VpDocProc)(VpAVDoc doc, void *clientData);
typedef void (VPAPI *VpPageViewDidChangeProc)(VpPageView pageView, int32_t flags, void *clientData);
typedef void (VPAPI *VpPageDidRemoveAnnotProc)(VpPDPage page, VpAnnot annot, void *clientData);
typedef void (VPAPI *VpAnnotDidCreateProc)(VpAnnot annot, VpPDPage page, void *clientData);
typedef void (VPAPI *VpAnnotDidChangeProc)(VpAnnot annot, VpAtom key, void *clientData);
typedef void (VPAPI *VpBookmarkDidChangeProc)(VpBookmark bookmark, VpAtom key, void *clientData);
typedef void (VPAPI *VpPDDocWillCloseProc)(VpPDDoc doc, void *clientData);

/* ---- Loading: PlugInMain, set-up, handshake ------------------------------------------------- */

#define VP_HANDSHAKE_VERSION 0x20000u
#define VP_SETUP_VERSION 0x20000u

/* The data block the viewer passes to PlugInMain; the plug-in keeps both words. */
typedef struct VpMainData {
    uint32_t size;              /* sizeof(VpMainData) */
    uint32_t version;           /* VP_HANDSHAKE_VERSION */
    uintptr_t viewerInstance;   /* the viewer program's module handle */
    uintptr_t pluginInstance;   /* the plug-in library's own module handle */
} VpMainData;

/* The record the viewer hands to the set-up procedure. */
typedef struct VpSetupRecord {
    uint32_t size;                 /* sizeof(VpSetupRecord) */
    uint32_t version;              /* VP_SETUP_VERSION */
    VpExtension extension;         /* in: this plug-in's extension */
    VpTable coreTable;             /* in: the "Core" table */
    VpCallback handshakeCallback;  /* out: a callback of the plug-in's VpHandshakeProc */
} VpSetupRecord;

/* The record the viewer hands to the handshake callback; the plug-in fills it in. */
typedef struct VpHandshakeRecord {
    uint32_t size;                     /* sizeof(VpHandshakeRecord) */
    uint32_t version;                  /* VP_HANDSHAKE_VERSION */
    VpAtom extensionName;              /* out: atom of the plug-in's name */
    uint16_t reserved[3];
    VpCallback exportTables;           /* out, optional: VpLoadStepProc */
    VpCallback importReplaceRegister;  /* out, optional: VpLoadStepProc */
    VpCallback init;                   /* out: VpLoadStepProc */
    VpCallback unload;                 /* out, optional: VpLoadStepProc */
} VpHandshakeRecord;

typedef VpBool (VPAPI *VpSetupProc)(uint32_t handshakeVersion, VpSetupRecord *record);
typedef VpBool (VPAPI *VpHandshakeProc)(uint32_t handshakeVersion, VpHandshakeRecord *record);
typedef VpBool (VPAPI *VpLoadStepProc)(void);

/* The plug-in's exported entry, found by the name "PlugInMain". The viewer offers its handshake
 * version; the plug-in answers with the version it speaks (VP_HANDSHAKE_VERSION when offered that
 * or more) and hands back its set-up procedure. False: the plug-in is not loaded. */
typedef VpBool (VPAPI *VpPlugInMainProc)(uint32_t viewerHandshakeVersion, uint32_t *handshakeVersion,
                                        VpSetupProc *setupProc, VpMainData *data);
#define VP_PLUGIN_MAIN_NAME "PlugInMain"

/* Plug-in files: "<viewer folder>\plug_ins\*.api". */
#define VP_PLUGIN_FOLDER "plug_ins"
#define VP_PLUGIN_EXTENSION ".api"

#ifdef __cplusplus
}
#endif

/* Layout checks: the records keep their order, size fields first, natural alignment. */
#ifdef __cplusplus
static_assert(sizeof(VpPrintParams) == 72, "print parameter record is 72 bytes");
static_assert(offsetof(VpPrintParams, deviceName) == 24, "print record: name atom at 24");
static_assert(offsetof(VpPrintParams, value56) == 56, "print record: 56");
static_assert(offsetof(VpPrintParams, value68) == 68, "print record: 68");
static_assert(offsetof(VpFunctionTable, entries) == 16 && sizeof(VpFunctionTable) == 24,
              "function table record");
static_assert(sizeof(VpSetupRecord) == 32, "set-up record");
static_assert(offsetof(VpHandshakeRecord, exportTables) == 16 && sizeof(VpHandshakeRecord) == 48,
              "handshake record");
static_assert(sizeof(VpMainData) == 24, "main data block");
#endif

#endif /* VIEWERPLUGIN_H */
