#include "HelperViewer.h"
#include "AcroApp.h"
#include "AcroAVDoc.h"
#include "CacheCopies.h"
#include "DocumentRecord.h"
#include "DocumentSource.h"
#include "LibraryPath.h"
#include "LocalFileRequest.h"
#include "MemoryReport.h"
#include "ProgressDialog.h"
#include "RequestMessages.h"
#include "ServerRequest.h"
#include "TessBrowserView.h"
#include "TessarinApp.h"
#include "TessarinDoc.h"
#include "resource.h"
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

const long kChunkSize = 131072;

// The document key as a path below a folder: "/" separators become "\".
CString keyAsPath(const char* lpszKey) {
    CString path(lpszKey);
    ToBackslashes(path.GetBuffer());
    path.ReleaseBuffer();
    return path;
}

bool fileHoldsBytes(const char* lpszPath) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(lpszPath, GetFileExInfoStandard, &data)) return false;
    return !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (data.nFileSizeHigh || data.nFileSizeLow);
}

// Makes a new temporary file in the folder, written down in the cache folder's record before it
// exists: a run killed while it copies leaves nothing that the next start does not delete.
// inUse tells a failure because another program held the record.
HANDLE createRecordedTempFile(const CString& strCache, const CString& strFolder, char (&name)[MAX_PATH], bool& inUse) {
    inUse = false;
    const UINT first = ::GetTickCount() ^ ::GetCurrentProcessId();
    for (UINT attempt = 0; attempt < 64; ++attempt) {
        UINT unique = (first + attempt) & 0xFFFF;
        if (!unique || !::GetTempFileNameA(strFolder, "tes", unique, name)) continue;
        if (!RecordCacheCopy(strCache, name, &inUse)) return INVALID_HANDLE_VALUE;
        HANDLE h = ::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        // The name was not made here: it leaves the record again (a file of that name is not
        // this copy's to delete).
        const DWORD error = ::GetLastError();
        ForgetCacheCopy(strCache, name);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool BuildHelperCommandLine(const char* lpszProgram, const char* lpszFile, CString& strCommandLine) {
    if (strchr(lpszProgram, '"') || strchr(lpszFile, '"')) return false;
    strCommandLine = CString("\"") + lpszProgram + "\" \"" + lpszFile + "\"";
    return true;
}

bool IsSafeDocumentKey(const char* lpszKey) {
    if (!*lpszKey || *lpszKey == '/' || *lpszKey == '\\' || strchr(lpszKey, ':') || strchr(lpszKey, '"')) return false;
    const char* part = lpszKey;
    for (const char* p = lpszKey;; ++p) {
        if (*p == '/' || *p == '\\' || !*p) {
            size_t n = static_cast<size_t>(p - part);
            if (n == 0 || (n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) return false;
            if (!*p) return true;
            part = p + 1;
        }
    }
}

static bool IsFileNameCharacter(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7F && !strchr("*?<>|", c);
}

UINT CheckKeyAsFileName(const char* lpszKey, CString& strDevice) {
    strDevice.Empty();
    for (const char* p = lpszKey; *p; ++p)
        if (!IsFileNameCharacter(*p)) return IDS_DOCUMENT_KEY_CHARACTER;
    for (const char* part = lpszKey; *part;) {
        size_t n = strcspn(part, "/\\");
        CString component(part, int(n));
        if (IsDeviceName(component)) {
            strDevice = component;
            return IDS_DOCUMENT_KEY_DEVICE;
        }
        part += n;
        while (*part == '/' || *part == '\\') ++part;
    }
    return 0;
}

int CHelperViewer::Open(CTessarinDoc* pDocument, HWND hWnd) {
    m_pDocument = pDocument;
    m_hViewWnd = hWnd;
    if (!m_pDocument || !m_pDocument->m_pRecord) {
        m_bOpenOk = 0;
        return 0;
    }
    const char* key = m_pDocument->m_pRecord->VdkVgwKey;
    if (strchr(key, '"')) {
        // It would end the file's quotes on the viewer program's command line.
        ShowRequestMessage(IDS_DOCUMENT_KEY_REFUSED, MB_OK | MB_ICONSTOP, key);
        m_bOpenOk = 0;
        return 0;
    }
    CString path = GetLocalFile();
    if (path.IsEmpty()) {
        m_bOpenOk = 0;
        return 0;
    }
    AttachHitList(path);
    return LaunchHelper(path);
}

void CHelperViewer::AttachHitList(const char* lpszPath) {
    CTessBrowserView* pView = DYNAMIC_DOWNCAST(CTessBrowserView, GetTessarinApp()->GetBrowserView());
    DocumentRecord* pListed = nullptr;
    if (!pView || pView->FindDocumentRow(lpszPath, &pListed) == -1 || !pListed || pListed->HitData) return;
    FetchHighlightFile(&pListed->HitData);
    if (!IsOpenInViewer(lpszPath)) return;
    IAcroExchangeDoc* pBroker = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_AcroExchangeDoc, nullptr, CLSCTX_INPROC_SERVER, IID_IAcroExchangeDoc,
                                  reinterpret_cast<void**>(&pBroker))))
        return;
    int n = ::MultiByteToWideChar(CP_ACP, 0, lpszPath, -1, nullptr, 0);
    if (BSTR name = n > 0 ? ::SysAllocStringLen(nullptr, static_cast<UINT>(n - 1)) : nullptr) {
        ::MultiByteToWideChar(CP_ACP, 0, lpszPath, -1, name, n);
        pBroker->Open(name);
        ::SysFreeString(name);
    }
    pBroker->Release();
}

void CHelperViewer::Print() { AfxMessageBox(IDS_PRINT_IN_VIEWER, MB_OK | MB_ICONINFORMATION); }

CString CHelperViewer::GetLocalFile() {
    CTessarinApp* pApp = GetTessarinApp();
    const CPreferences& prefs = pApp->m_prefs;
    const char* key = m_pDocument->m_pRecord->VdkVgwKey;
    if (prefs.m_nDataSrc == 1) {
        CString collect;
        collect.LoadString(IDS_COLLECT_FOLDER);
        return prefs.m_strRootPath + "\\" + collect + "\\" + keyAsPath(key);
    }
    if (prefs.m_nDataSrc == 0 && prefs.m_nServerDocTransferMode == 1) {
        ReportDocumentOpened();
        CString folimark;
        folimark.LoadString(IDS_FOLIMARK_FOLDER);
        return prefs.m_strServerDocRootPath + "\\" + folimark + "\\" + keyAsPath(key);
    }
    CString path = GetCachePath();
    if (path.IsEmpty()) return path;
    // A copy made earlier in this run is used again (a copy only ever appears complete); one
    // that an earlier run left is not trusted: the document is asked for again.
    if (pApp->HoldsTempFile(path) && fileHoldsBytes(path)) return path;
    return CopyToCache(path);
}

CString CHelperViewer::CopyToCache(const CString& strCachePath) {
    CTessarinApp* pApp = GetTessarinApp();
    const char* key = m_pDocument->m_pRecord->VdkVgwKey;

    CProgressDialog dialog(IDS_COPY_CAPTION);
    dialog.Create(m_hViewWnd ? CWnd::FromHandle(m_hViewWnd) : nullptr);
    dialog.SetRange(0, 100);
    {
        CString format, status;
        format.LoadString(IDS_COPY_STATUS);
        status.Format(format, key, (const char*)pApp->m_prefs.m_strServerIP);
        dialog.SetStatus(status);
    }

    // Cancel gives up the range awaited at once, and the question follows: Yes stops the copy,
    // No asks for the range again.
    auto cancelled = [&] {
        if (!dialog.CheckCancelButton()) return false;
        return ShowRequestMessage(IDS_CANCEL_COPY, MB_YESNO | MB_ICONQUESTION, key) == IDYES;
    };
    CDocumentSource source(m_pDocument);
    source.m_hAbandon = dialog.GetCancelEvent();
    while (!source.Open(1)) {
        if (source.m_bGivenUp && !cancelled()) continue;
        dialog.DestroyWindow();
        if (!source.m_bGivenUp) source.ReportFailure();
        return CString();
    }

    std::vector<char> buffer;
    try {
        buffer.resize(kChunkSize + 1);
    } catch (const std::bad_alloc& e) {
        ReportNoMemory(e, "Helper", __LINE__);
        return CString();
    }

    // The bytes go to a temporary file beside the copy: the copy's own name appears only once
    // every byte is there, so an interrupted copy is never taken for a finished one.
    int folderEnd = strCachePath.ReverseFind('\\');
    CString folder = strCachePath.Left(folderEnd);
    const CString cache = strCachePath.Left(strCachePath.GetLength() - keyAsPath(key).GetLength());
    // Nothing is made but in the cache folder itself: no folder on the way may lead elsewhere,
    // and a folder that holds the copy's name is told as what it is.
    const DWORD attributes = ::GetFileAttributesA(strCachePath);
    UINT refusal = 0;
    bool recordInUse = false;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        refusal = IDS_CACHE_COPY_IS_FOLDER;
    else if (!CacheRecordRenewable(cache, &recordInUse))
        refusal = recordInUse ? IDS_CACHE_RECORD_IN_USE : IDS_CACHE_RECORD_BLOCKED;
    else if (MakeCacheFolders(cache, strCachePath) == CacheFolderMade::Outside)
        refusal = IDS_CACHE_FOLDER_LEADS_OUT;
    if (refusal) {
        dialog.DestroyWindow();
        ShowRequestMessage(refusal, MB_OK | MB_ICONSTOP, (const char*)strCachePath);
        return CString();
    }
    char tempName[MAX_PATH];
    HANDLE hTemp = createRecordedTempFile(cache, folder, tempName, recordInUse);
    if (hTemp == INVALID_HANDLE_VALUE) {
        ShowRequestMessage(recordInUse ? IDS_CACHE_RECORD_IN_USE : IDS_CACHE_NOT_CREATED, MB_OK | MB_ICONSTOP,
                           (const char*)strCachePath);
        return CString();
    }
    CFile file(hTemp);   // closed below on every way out

    const long length = source.m_nLength;
    long offset = 0;
    bool ok = true;
    bool readFailed = false;
    while (offset < length) {
        if (cancelled()) {
            ok = false;
            break;
        }
        long want = length - offset < kChunkSize ? length - offset : kChunkSize;
        int got = source.Read(buffer.data(), offset, want);
        if (got < 1 && source.m_bGivenUp) {
            if (cancelled()) {
                ok = false;
                break;
            }
            continue;
        }
        if (got < 1) {
            ok = false;
            readFailed = true;
            break;
        }
        offset += got;
        if (cancelled()) {
            ok = false;
            break;
        }
        try {
            file.Write(buffer.data(), static_cast<UINT>(got));
        } catch (CFileException* e) {
            e->Delete();
            ShowRequestMessage(IDS_CACHE_WRITE_FAILED, MB_OK | MB_ICONSTOP, (const char*)strCachePath);
            ok = false;
            break;
        }
        // In 64 bits: a copy of more than 21 MB would overflow the product in 32.
        dialog.SetPos(static_cast<int>(static_cast<long long>(offset) * 100 / length));
        if (cancelled()) {
            ok = false;
            break;
        }
    }
    try {
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        if (ok) ShowRequestMessage(IDS_CACHE_WRITE_FAILED, MB_OK | MB_ICONSTOP, (const char*)strCachePath);
        ok = false;
    }
    source.Close();
    dialog.DestroyWindow();

    // The copy takes the temporary file's place in the record, or neither stays.
    const bool kept = ok && RecordCacheCopy(cache, strCachePath, &recordInUse) &&
                      ::MoveFileExA(tempName, strCachePath, MOVEFILE_REPLACE_EXISTING);
    if (!kept) DeleteCacheFile(cache, tempName);
    ForgetCacheCopy(cache, tempName);
    if (!ok) {
        if (readFailed) source.ReportFailure();
        return CString();
    }
    if (!kept) {
        ShowRequestMessage(recordInUse ? IDS_CACHE_RECORD_IN_USE : IDS_CACHE_WRITE_FAILED, MB_OK | MB_ICONSTOP,
                           (const char*)strCachePath);
        return CString();
    }
    m_pDocument->AddTempFile(strCachePath);
    return strCachePath;
}

CString CHelperViewer::GetCachePath() {
    CTessarinApp* pApp = GetTessarinApp();
    pApp->SetKey(HKEY_LOCAL_MACHINE);
    const CString value = pApp->GetProfileStringA("Tessarin", "Cache", "");
    if (value.IsEmpty()) {
        ::MessageBeep(MB_ICONQUESTION);
        AfxMessageBox(IDS_NO_CACHE_FOLDER, MB_OK | MB_ICONQUESTION);
        return CString();
    }
    if (CachePathTooLong(value)) {
        ::MessageBeep(MB_ICONQUESTION);
        ShowRequestMessage(IDS_CACHE_FOLDER_TOO_LONG, MB_OK | MB_ICONQUESTION, (const char*)value);
        return CString();
    }
    // A relative path, or a drive's root (named as such or by a link that leads to one), is no
    // folder of the program's own to copy into.
    const CString cache = CacheFolderOf(value);
    if (cache.IsEmpty() || IsCacheFolderARoot(cache)) {
        ::MessageBeep(MB_ICONQUESTION);
        ShowRequestMessage(IDS_CACHE_FOLDER_REFUSED, MB_OK | MB_ICONQUESTION, (const char*)value);
        return CString();
    }
    // The copy is named by the whole key, so that documents of the same file name in different
    // collections never share one; the key must therefore stay below the cache folder.
    const char* key = m_pDocument->m_pRecord->VdkVgwKey;
    if (!IsSafeDocumentKey(key)) {
        ShowRequestMessage(IDS_DOCUMENT_KEY_REFUSED, MB_OK | MB_ICONSTOP, key);
        return CString();
    }
    // A name the file system would take for a device, or could not hold, is refused before a
    // byte is asked for: its copy could never be made.
    CString device;
    if (UINT why = CheckKeyAsFileName(key, device)) {
        ShowRequestMessage(why, MB_OK | MB_ICONSTOP, key, (const char*)device);
        return CString();
    }
    return cache + keyAsPath(key);
}

void CHelperViewer::ReportDocumentOpened() {
    CTessarinApp* pApp = GetTessarinApp();
    const DocumentRecord& record = *m_pDocument->m_pRecord;
    CString format, text;
    format.LoadString(IDS_REQ_DOCUMENT_OPENED);
    text.Format(format, (const char*)pApp->GetUserName(), record.CollectionName, record.DocumentNumber,
                record.DocumentRevision);
    std::unique_ptr<CServerRequest> request(CreateServerRequest(text));
    if (request) request->Execute();
}

int CHelperViewer::IsOpenInViewer(const char* lpszPath) {
    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp->m_pAcroApp) pApp->StartAcrobatAutomation();
    if (!pApp->m_pAcroApp || !lpszPath || !*lpszPath) return 0;
    const char* slash = strrchr(lpszPath, '\\');
    const char* name = slash ? slash + 1 : lpszPath;
    try {
        long count = pApp->m_pAcroApp->GetNumAVDocs();
        for (long i = 0; i < count; ++i) {
            LPDISPATCH pDoc = pApp->m_pAcroApp->GetAVDoc(i);
            if (!pDoc) continue;
            CAcroAVDoc doc(pDoc);
            if (lstrcmpiA(doc.GetTitle(), name) == 0) return 1;
        }
    } catch (CException* e) {
        // The viewer went away meanwhile: it shows nothing.
        e->Delete();
    }
    return 0;
}

int CHelperViewer::LaunchHelper(const char* lpszPath) {
    const CPreferences& prefs = GetTessarinApp()->m_prefs;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (prefs.m_nWindowSize == 2) {
        si.dwFlags = STARTF_USESIZE;
        si.dwXSize = static_cast<DWORD>(prefs.m_nWidth);
        si.dwYSize = static_cast<DWORD>(prefs.m_nHeight);
    } else if (prefs.m_nWindowSize == 1) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_SHOWMAXIMIZED;
    }
    CString commandLine;
    if (!BuildHelperCommandLine(prefs.m_strHelperName, lpszPath, commandLine)) {
        ShowRequestMessage(IDS_DOCUMENT_KEY_REFUSED, MB_OK | MB_ICONSTOP, lpszPath);
        return 0;
    }
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(prefs.m_strHelperName, commandLine.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &pi)) {
        // The system's reason goes to the log; the user's message names the program only.
        const DWORD error = ::GetLastError();
        CString line;
        line.Format("the viewer program %s did not start: CreateProcess error %lu\n",
                    (const char*)prefs.m_strHelperName, error);
        ::OutputDebugStringA(line);
        fputs(line, stderr);
        fflush(stderr);
        ShowRequestMessage(IDS_HELPER_NOT_STARTED, MB_OK | MB_ICONSTOP, (const char*)prefs.m_strHelperName);
        return 0;
    }
    // The process goes on by itself; the viewer's events plug-in announces it to the main frame.
    ::WaitForInputIdle(pi.hProcess, 30000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return 1;
}
