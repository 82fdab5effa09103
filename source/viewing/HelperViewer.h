// CHelperViewer: the external viewing method. It makes the document a file on this workstation
// (in place below the local library or the shared server folder, or copied range by range into
// the cache folder with a progress dialog) and starts the viewer program (HelperName) on it.
#pragma once
#include "Viewer.h"

class CHelperViewer : public CViewer {
public:
    // Starts the viewer program on a local file of the document: 1 started, 0 not (m_bOpenOk is
    // cleared when no local file could be had).
    int Open(CTessarinDoc* pDocument, HWND hWnd) override;
    void Resize() override {}
    // The viewer program prints by itself: message 5124.
    void Print() override;

    // The full path of a local copy of the document, or empty.
    CString GetLocalFile();
    // 1 when the viewer program was started on the file.
    int LaunchHelper(const char* lpszPath);
    // Tells the document server that the user opened the document ("5206").
    void ReportDocumentOpened();
    // The path of the document's copy below the cache folder, or empty.
    CString GetCachePath();
    // 1 when the running viewer shows a document whose title is the file's name.
    int IsOpenInViewer(const char* lpszPath);

private:
    // The first time a listed document is opened: its hit list is fetched and kept with the
    // listed record, and when the viewer shows the file already, the broker is told that it
    // opened (the viewer would not report it again), so that the hits reach it.
    void AttachHitList(const char* lpszPath);
    // Copies the document into a temporary file beside the cache path and renames it to the
    // cache path when every byte is there; the path, or empty.
    CString CopyToCache(const CString& strCachePath);
};

// The viewer program's command line: the program and the file, each in double quotes. False
// when either holds a double quote, which would end its quotes early and add arguments.
bool BuildHelperCommandLine(const char* lpszProgram, const char* lpszFile, CString& strCommandLine);
// True when the document key can name a file below a folder: relative, without a drive, with no
// empty, "." or ".." component and no double quote.
bool IsSafeDocumentKey(const char* lpszKey);
// Whether the document key, a safe key otherwise, can be a file's name: 0 when it can; the
// message id of what is wrong when one of its characters cannot stand in a file name, or when a
// part of it names a device (that part in strDevice).
UINT CheckKeyAsFileName(const char* lpszKey, CString& strDevice);
