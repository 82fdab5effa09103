// Synchronisation objects: kernel handles owned by small objects, released in their destructors.
#pragma once
#include <windows.h>
#include "fwobject.h"

class CSyncObject : public CObject {
public:
    explicit CSyncObject(const char* /*pstrName*/) {}
    ~CSyncObject() override { if (m_hObject) CloseHandle(m_hObject); }
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;
    virtual BOOL Lock(DWORD dwTimeout = INFINITE);
    virtual BOOL Unlock() = 0;
    operator HANDLE() const { return m_hObject; }
    HANDLE m_hObject = nullptr;
};

// A mutex, named or not; a named one that exists already is opened. Throws the resource
// exception when it cannot be had.
class CMutex : public CSyncObject {
public:
    explicit CMutex(BOOL bInitiallyOwn = FALSE, const char* lpszName = nullptr,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
    BOOL Unlock() override { return ReleaseMutex(m_hObject); }
};

// An event, set by one thread and waited for by others. Throws the resource exception when it
// cannot be made.
class CEvent : public CSyncObject {
public:
    explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, const char* lpszName = nullptr,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
    BOOL SetEvent() { return ::SetEvent(m_hObject); }
    BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
    // Whether the event is set now (no wait).
    BOOL IsSet() const { return WaitForSingleObject(m_hObject, 0) == WAIT_OBJECT_0; }
    BOOL Unlock() override { return TRUE; }
};
