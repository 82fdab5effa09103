/*
 * Gives the plug-in the host's half of the interface. FillNetscapeFuncs points each table entry at
 * an NPN_ function defined here, and the plug-in then calls those functions. Memory from
 * NPN_MemAlloc is owned by a shared list under g_blockMutex. NPN_MemFree takes one block out of
 * that list, and ClearBlockList frees whatever remains. The stream, Java, reload and notify
 * entries here only show a message and return a neutral value.
 */
#include "HostFunctions.h"
#include "framework.h"
#include "resource.h"
#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The blocks handed to the plug-in, in order of allocation. The plug-in may call from its
// stream threads, so the list is used under a lock.
std::mutex g_blockMutex;
std::vector<std::unique_ptr<char[]>>& blockList() {
    // Built on the first call and kept until program exit. Each element owns one block, so erasing
    // an element frees its memory.
    static std::vector<std::unique_ptr<char[]>> list;
    return list;
}

void showNoMemory(int line) {
    CString format, text;
    format.LoadString(IDS_PLUGIN_NO_MEMORY);
    // The message names this unit and the caller's source line, so the two failure points can be
    // told apart.
    text.Format(format, "npnFuncs", line);
    AfxShowMessageBox(nullptr, text, nullptr, MB_OK | MB_ICONSTOP, IDS_PLUGIN_NO_MEMORY);
}

} // namespace

void FillNetscapeFuncs(NPNetscapeFuncs* pFuncs) {
    pFuncs->size = sizeof(NPNetscapeFuncs);
    // The major number goes in the high byte and the minor number in the low byte.
    pFuncs->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
    pFuncs->geturl = NPN_GetURL;
    pFuncs->posturl = NPN_PostURL;
    pFuncs->requestread = NPN_RequestRead;
    pFuncs->newstream = NPN_NewStream;
    pFuncs->write = NPN_Write;
    pFuncs->destroystream = NPN_DestroyStream;
    pFuncs->status = NPN_Status;
    pFuncs->uagent = NPN_UserAgent;
    pFuncs->memalloc = NPN_MemAlloc;
    pFuncs->memfree = NPN_MemFree;
    pFuncs->memflush = NPN_MemFlush;
    pFuncs->reloadplugins = NPN_ReloadPlugins;
    pFuncs->getJavaEnv = NPN_GetJavaEnv;
    pFuncs->getJavaPeer = NPN_GetJavaPeer;
    pFuncs->geturlnotify = NPN_GetURLNotify;
    pFuncs->posturlnotify = NPN_PostURLNotify;
}

void* NP_LOADDS NPN_MemAlloc(uint32_t size) {
    // A request for zero bytes still gets one byte, so the plug-in receives a distinct non-null
    // pointer.
    std::unique_ptr<char[]> block(new (std::nothrow) char[size ? size : 1]);
    if (!block) {
        showNoMemory(__LINE__);
        return nullptr;
    }
    char* p = block.get();
    try {
        std::lock_guard<std::mutex> lock(g_blockMutex);
        // If push_back throws, the vector is left unchanged and block still owns the memory, so
        // the memory is freed on return and the plug-in gets null.
        blockList().push_back(std::move(block));
    } catch (std::bad_alloc&) {
        showNoMemory(__LINE__);
        return nullptr;
    }
    return p;
}

void NP_LOADDS NPN_MemFree(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(g_blockMutex);
    auto& list = blockList();
    // Searches by address under the lock. Erasing the element frees the block and keeps the other
    // blocks in allocation order.
    auto it = std::find_if(list.begin(), list.end(), [block](const std::unique_ptr<char[]>& b) { return b.get() == block; });
    if (it != list.end()) list.erase(it);   // a block not handed out here is left alone
}

void ClearBlockList() {
    std::lock_guard<std::mutex> lock(g_blockMutex);
    // Every pointer handed out and not yet freed becomes invalid. The module's destructor calls
    // this last, after the plug-in has shut down.
    blockList().clear();
}

int BlockListCount() {
    std::lock_guard<std::mutex> lock(g_blockMutex);
    return int(blockList().size());
}

const char* NP_LOADDS NPN_UserAgent(NPP) {
    // Loaded once and held, so the text stays valid after the call.
    static const CString agent = [] {
        CString text;
        text.LoadString(IDS_NPN_USER_AGENT);
        return text;
    }();
    return agent;
}

NPError NP_LOADDS NPN_PostURL(NPP, const char*, const char*, uint32_t, const char*, NPBool) {
    AfxMessageBox(IDS_NPN_POSTURL);
    return NPERR_NO_ERROR;
}

NPError NP_LOADDS NPN_NewStream(NPP, NPMIMEType, const char*, NPStream** stream) {
    AfxMessageBox(IDS_NPN_NEWSTREAM);
    // The plug-in gets no stream even though success is returned.
    if (stream) *stream = nullptr;
    return NPERR_NO_ERROR;
}

int32_t NP_LOADDS NPN_Write(NPP, NPStream*, int32_t, void*) {
    AfxMessageBox(IDS_NPN_WRITE);
    return 0;
}

NPError NP_LOADDS NPN_DestroyStream(NPP, NPStream*, NPReason) {
    AfxMessageBox(IDS_NPN_DESTROYSTREAM);
    return NPERR_NO_ERROR;
}

uint32_t NP_LOADDS NPN_MemFlush(uint32_t) {
    AfxMessageBox(IDS_NPN_MEMFLUSH);
    return 0;
}

void NP_LOADDS NPN_ReloadPlugins(NPBool) { AfxMessageBox(IDS_NPN_RELOADPLUGINS); }

void* NP_LOADDS NPN_GetJavaEnv(void) { return nullptr; }

void* NP_LOADDS NPN_GetJavaPeer(NPP) {
    AfxMessageBox(IDS_NPN_GETJAVAPEER);
    return nullptr;
}

NPError NP_LOADDS NPN_GetURLNotify(NPP, const char*, const char*, void*) {
    AfxMessageBox(IDS_NPN_GETURLNOTIFY);
    return NPERR_NO_ERROR;
}

NPError NP_LOADDS NPN_PostURLNotify(NPP, const char*, const char*, uint32_t, const char*, NPBool, void*) {
    AfxMessageBox(IDS_NPN_POSTURLNOTIFY);
    return NPERR_NO_ERROR;
}
