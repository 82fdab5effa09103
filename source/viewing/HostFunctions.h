// The host's side of the browser plug-in interface: the function table handed to the plug-in,
// the memory blocks handed out through it, and the entries the hosted viewer does not offer.
#pragma once
#include "browserplugin.h"

// Writes the host table (size, version 0.9 and the sixteen entries) into a zeroed table.
void FillNetscapeFuncs(NPNetscapeFuncs* pFuncs);

// Frees every block the plug-in was handed and did not give back.
void ClearBlockList();
// The number of blocks handed out and not given back.
int BlockListCount();

NPError NP_LOADDS NPN_GetURL(NPP instance, const char* url, const char* target);
NPError NP_LOADDS NPN_PostURL(NPP instance, const char* url, const char* target, uint32_t len, const char* buf, NPBool file);
NPError NP_LOADDS NPN_RequestRead(NPStream* stream, NPByteRange* rangeList);
NPError NP_LOADDS NPN_NewStream(NPP instance, NPMIMEType type, const char* target, NPStream** stream);
int32_t NP_LOADDS NPN_Write(NPP instance, NPStream* stream, int32_t len, void* buffer);
NPError NP_LOADDS NPN_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
void NP_LOADDS NPN_Status(NPP instance, const char* message);
const char* NP_LOADDS NPN_UserAgent(NPP instance);
void* NP_LOADDS NPN_MemAlloc(uint32_t size);
void NP_LOADDS NPN_MemFree(void* block);
uint32_t NP_LOADDS NPN_MemFlush(uint32_t size);
void NP_LOADDS NPN_ReloadPlugins(NPBool reloadPages);
void* NP_LOADDS NPN_GetJavaEnv(void);
void* NP_LOADDS NPN_GetJavaPeer(NPP instance);
NPError NP_LOADDS NPN_GetURLNotify(NPP instance, const char* url, const char* target, void* notifyData);
NPError NP_LOADDS NPN_PostURLNotify(NPP instance, const char* url, const char* target, uint32_t len, const char* buf,
                                    NPBool file, void* notifyData);
