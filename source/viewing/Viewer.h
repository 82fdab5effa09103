// CViewer: what a document's viewer does, whether it shows the document in the document's own
// window (the hosted plug-in) or hands it to the viewer program (CHelperViewer). CreateViewer
// makes the one the settings choose.
#pragma once
#include "framework.h"
#include <memory>

class CTessarinDoc;
class CServerRequest;

class CViewer {
public:
    CViewer() = default;
    CViewer(const CViewer&) = delete;
    CViewer& operator=(const CViewer&) = delete;

    virtual void Close() {}
    virtual ~CViewer() = default;
    // Shows the document in the window (none for the viewer program); non-zero on success. The
    // caller judges success by m_bOpenOk, which a failed Open clears.
    virtual int Open(CTessarinDoc* pDocument, HWND hWnd) = 0;
    virtual void Resize() = 0;
    virtual void Print() = 0;

    // Fetches the hits of the current query in this viewer's document ("5250"). Without an out
    // pointer the reply goes to the highlight file and its byte count is returned; with one,
    // no file is written, the executed request (or none) is handed over to the caller, and 0
    // is returned.
    int FetchHighlightFile(std::unique_ptr<CServerRequest>* pHitData = nullptr);

    CTessarinDoc* m_pDocument = nullptr;
    int m_bOpenOk = 1;
    HWND m_hViewWnd = nullptr;

protected:
    // Handed to the hit-list request: once set, a fetch that waits gives up without a word.
    HANDLE m_hAbandonRequests = nullptr;
};

// A new viewer for the document name by the ViewingMethod setting, or none.
CViewer* CreateViewer(const char* lpszName);

// The highlight file has one fixed path. Whoever writes it and hands it on holds this lock from
// the write until the reader is done with it, so that two documents opened in quick succession
// never read each other's hits. The lock is recursive; FetchHighlightFile takes it as well.
class CHighlightFileLock {
public:
    CHighlightFileLock();
    ~CHighlightFileLock();
    CHighlightFileLock(const CHighlightFileLock&) = delete;
    CHighlightFileLock& operator=(const CHighlightFileLock&) = delete;
};

// The highlight file's path (the program's string table).
CString HighlightFilePath();
