/*
 * The browser plug-in interface: how a host (a web browser, or Tessarin's hosted viewer) and a
 * content plug-in library talk to each other.
 *
 * The library exports three entries: NP_GetEntryPoints fills the plug-in's function table,
 * NP_Initialize receives the host's function table, NP_Shutdown ends the library's use. The host
 * then makes one instance per embedded document (NPP_New), hands it a window (NPP_SetWindow) and
 * feeds it data as streams (NPP_NewStream, NPP_WriteReady, NPP_Write, NPP_DestroyStream,
 * NPP_StreamAsFile). The plug-in asks for byte ranges of a seekable stream with NPN_RequestRead,
 * for other data by address with NPN_GetURL, and reports with NPN_Status.
 *
 * Both tables start with a 16-bit size and a 16-bit version (major in the high byte, minor in
 * the low byte; 0.9 here). On 64-bit the records take natural alignment and the sizes are the
 * `sizeof` of the records below.
 */
#ifndef BROWSERPLUGIN_H
#define BROWSERPLUGIN_H

#include <stdint.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NP_LOADDS WINAPI

typedef int16_t NPError;
typedef int16_t NPReason;
typedef unsigned char NPBool;
typedef char* NPMIMEType;

/* Error values */
#define NPERR_NO_ERROR 0
#define NPERR_GENERIC_ERROR 1
#define NPERR_INVALID_INSTANCE_ERROR 2
#define NPERR_INVALID_FUNCTABLE_ERROR 3
#define NPERR_MODULE_LOAD_FAILED_ERROR 4
#define NPERR_OUT_OF_MEMORY_ERROR 5
#define NPERR_INVALID_PLUGIN_ERROR 6
#define NPERR_INVALID_PLUGIN_DIR_ERROR 7
#define NPERR_INCOMPATIBLE_VERSION_ERROR 8
#define NPERR_INVALID_PARAM 9
#define NPERR_INVALID_URL 10
#define NPERR_FILE_NOT_FOUND 11
#define NPERR_NO_DATA 12
#define NPERR_STREAM_NOT_SEEKABLE 13

/* Why a stream ended */
#define NPRES_DONE 0
#define NPRES_NETWORK_ERR 1
#define NPRES_USER_BREAK 2

/* Instance modes */
#define NP_EMBED 1
#define NP_FULL 2

/* Stream types */
#define NP_NORMAL 1
#define NP_SEEK 2
#define NP_ASFILE 3
#define NP_ASFILEONLY 4

#define NP_VERSION_MAJOR 0
#define NP_VERSION_MINOR 9

/* One instance: the plug-in's data and the host's data. */
typedef struct NPP_t {
    void* pdata;
    void* ndata;
} NPP_t;
typedef NPP_t* NPP;

typedef struct NPStream {
    void* pdata;          /* the plug-in's */
    void* ndata;          /* the host's */
    const char* url;
    uint32_t end;         /* length of the stream in bytes, 0 when unknown */
    uint32_t lastmodified;
    void* notifyData;
} NPStream;

typedef struct NPByteRange {
    int32_t offset;       /* negative: counted back from the end */
    uint32_t length;
    struct NPByteRange* next;
} NPByteRange;

typedef struct NPSavedData {
    int32_t len;
    void* buf;
} NPSavedData;

typedef struct NPRect {
    uint16_t top;
    uint16_t left;
    uint16_t bottom;
    uint16_t right;
} NPRect;

typedef struct NPWindow {
    void* window;         /* the window handle */
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    NPRect clipRect;
} NPWindow;

typedef struct NPPrint NPPrint;   /* not used by this host: printing passes none */

/* The plug-in's entries */
typedef NPError(NP_LOADDS* NPP_NewProc)(NPMIMEType, NPP, uint16_t, int16_t, char**, char**, NPSavedData*);
typedef NPError(NP_LOADDS* NPP_DestroyProc)(NPP, NPSavedData**);
typedef NPError(NP_LOADDS* NPP_SetWindowProc)(NPP, NPWindow*);
typedef NPError(NP_LOADDS* NPP_NewStreamProc)(NPP, NPMIMEType, NPStream*, NPBool, uint16_t*);
typedef NPError(NP_LOADDS* NPP_DestroyStreamProc)(NPP, NPStream*, NPReason);
typedef void(NP_LOADDS* NPP_StreamAsFileProc)(NPP, NPStream*, const char*);
typedef int32_t(NP_LOADDS* NPP_WriteReadyProc)(NPP, NPStream*);
typedef int32_t(NP_LOADDS* NPP_WriteProc)(NPP, NPStream*, int32_t, int32_t, void*);
typedef void(NP_LOADDS* NPP_PrintProc)(NPP, NPPrint*);
typedef int16_t(NP_LOADDS* NPP_HandleEventProc)(NPP, void*);
typedef void(NP_LOADDS* NPP_URLNotifyProc)(NPP, const char*, NPReason, void*);

typedef struct NPPluginFuncs {
    uint16_t size;
    uint16_t version;
    NPP_NewProc newp;
    NPP_DestroyProc destroy;
    NPP_SetWindowProc setwindow;
    NPP_NewStreamProc newstream;
    NPP_DestroyStreamProc destroystream;
    NPP_StreamAsFileProc asfile;
    NPP_WriteReadyProc writeready;
    NPP_WriteProc write;
    NPP_PrintProc print;
    NPP_HandleEventProc event;
    NPP_URLNotifyProc urlnotify;
    void* reserved;       /* not used by this host */
} NPPluginFuncs;

/* The host's entries */
typedef NPError(NP_LOADDS* NPN_GetURLProc)(NPP, const char*, const char*);
typedef NPError(NP_LOADDS* NPN_PostURLProc)(NPP, const char*, const char*, uint32_t, const char*, NPBool);
typedef NPError(NP_LOADDS* NPN_RequestReadProc)(NPStream*, NPByteRange*);
typedef NPError(NP_LOADDS* NPN_NewStreamProc)(NPP, NPMIMEType, const char*, NPStream**);
typedef int32_t(NP_LOADDS* NPN_WriteProc)(NPP, NPStream*, int32_t, void*);
typedef NPError(NP_LOADDS* NPN_DestroyStreamProc)(NPP, NPStream*, NPReason);
typedef void(NP_LOADDS* NPN_StatusProc)(NPP, const char*);
typedef const char*(NP_LOADDS* NPN_UserAgentProc)(NPP);
typedef void*(NP_LOADDS* NPN_MemAllocProc)(uint32_t);
typedef void(NP_LOADDS* NPN_MemFreeProc)(void*);
typedef uint32_t(NP_LOADDS* NPN_MemFlushProc)(uint32_t);
typedef void(NP_LOADDS* NPN_ReloadPluginsProc)(NPBool);
typedef void*(NP_LOADDS* NPN_GetJavaEnvProc)(void);
typedef void*(NP_LOADDS* NPN_GetJavaPeerProc)(NPP);
typedef NPError(NP_LOADDS* NPN_GetURLNotifyProc)(NPP, const char*, const char*, void*);
typedef NPError(NP_LOADDS* NPN_PostURLNotifyProc)(NPP, const char*, const char*, uint32_t, const char*, NPBool, void*);

typedef struct NPNetscapeFuncs {
    uint16_t size;
    uint16_t version;
    NPN_GetURLProc geturl;
    NPN_PostURLProc posturl;
    NPN_RequestReadProc requestread;
    NPN_NewStreamProc newstream;
    NPN_WriteProc write;
    NPN_DestroyStreamProc destroystream;
    NPN_StatusProc status;
    NPN_UserAgentProc uagent;
    NPN_MemAllocProc memalloc;
    NPN_MemFreeProc memfree;
    NPN_MemFlushProc memflush;
    NPN_ReloadPluginsProc reloadplugins;
    NPN_GetJavaEnvProc getJavaEnv;
    NPN_GetJavaPeerProc getJavaPeer;
    NPN_GetURLNotifyProc geturlnotify;
    NPN_PostURLNotifyProc posturlnotify;
} NPNetscapeFuncs;

/* The library's exports */
typedef NPError(WINAPI* NP_GetEntryPointsProc)(NPPluginFuncs*);
typedef NPError(WINAPI* NP_InitializeProc)(NPNetscapeFuncs*);
typedef NPError(WINAPI* NP_ShutdownProc)(void);

#ifdef __cplusplus
}
#endif

#endif /* BROWSERPLUGIN_H */
