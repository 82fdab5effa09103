/*
 * A single process-wide object, made and started on the first Get, holds the chosen folder and a
 * CPreferences loaded from that folder's file. Init must come first: it stores the folder, makes
 * it the current folder, opens the file for exclusive use and reads it through an archive.
 * GetAttribute and DumpToOutputWindow first check through checkInit that a folder was stored.
 * GetAttribute then maps an attribute number to one field, copying text into the caller's buffer
 * or handing a number back through the pointer.
 */
#include "prefscann.h"
#include <cstring>
#include <algorithm>

namespace {
const char kPrefsFile[] = "tessarin.cfg";
const int kArchiveBufferSize = 4096;
const char kVersion[] = "dll version: 0.04";        // handed out without its terminator
const char kInvalidRequest[] = "Invalid request";   // handed out with its terminator

// Writes exactly nSize bytes' worth of the string: its characters, a terminator when it is
// shorter; a longer string is cut at nSize without one.
void copyField(char* lpszBuffer, const CString& s, size_t nSize) {
    // "8080" with nSize 6 gives 4 bytes and a terminator; "123456789" gives 6 bytes and none.
    size_t n = std::min(static_cast<size_t>(s.GetLength()), nSize);
    memcpy(lpszBuffer, static_cast<const char*>(s), n);
    if (n < nSize) lpszBuffer[n] = '\0';
}
} // namespace

prefscann& prefscann::Get() {
    static prefscann theApp;
    // Function-local statics: the object is constructed, then InitInstance runs once, on the first
    // call.
    static const BOOL started = theApp.InitInstance();
    (void)started;
    return theApp;
}

BOOL prefscann::InitInstance() {
    m_strFolder.Empty();
    // reset frees any earlier settings object.
    m_pPrefs.reset(static_cast<CPreferences*>(RUNTIME_CLASS(CPreferences)->CreateObject()));
    return TRUE;
}

LONG prefscann::Init(const char* lpszFolder) {
    // The folder is stored before the directory change is tried, so checkInit passes after any
    // Init with a non-empty folder.
    m_strFolder = lpszFolder;
    if (!SetCurrentDirectoryA(m_strFolder)) {
        CString text;
        text.Format("Error changing directory to %s", static_cast<const char*>(m_strFolder));
        AfxMessageBox(text, MB_OK);
        return 0;
    }
    CFile file;
    if (!file.Open(kPrefsFile, CFile::modeReadWrite | CFile::shareExclusive | CFile::modeNoInherit)) {
        AfxMessageBox("Error: can't open Tessarin.cfg file", MB_ICONSTOP);
        return 0;
    }
    LONG result = readPrefs(file);
    // Closes the handle without raising on errors; the archive was already closed or aborted in
    // readPrefs.
    file.Abort();
    return result;
}

LONG prefscann::readPrefs(CFile& file) {
    CArchive ar(&file, CArchive::load, kArchiveBufferSize);
    try {
        UINT nSchema = 0;
        // The stored class must be CPreferences; a wrong or damaged header throws an archive
        // exception, which the first handler swallows.
        ar.ReadClass(RUNTIME_CLASS(CPreferences), &nSchema);
        // Schema 0 stands for a file without settings: the fields keep their values.
        if (nSchema != 0) {
            ar.SetObjectSchema(nSchema);
            m_pPrefs->Serialize(ar);
        }
    } catch (CArchiveException* e) {
        // A damaged or short file is not reported: the fields read so far hold their new values.
        e->Delete();
    } catch (CException* e) {
        e->ReportError(MB_ICONSTOP);
        e->Delete();
        ar.Abort();
        AfxMessageBox("prefscann::readPrefs(): exception", MB_ICONSTOP);
        return 0;
    }
    // Reached on success and after an archive exception alike, so both give 1.
    ar.Close();
    return 1;
}

bool prefscann::checkInit() {
    if (!m_strFolder.IsEmpty()) return true;
    AfxMessageBox("Error: must first call exported init function.", MB_ICONSTOP);
    return false;
}

LONG prefscann::DumpToOutputWindow() {
    return checkInit() ? 1 : 0;
}

LONG prefscann::GetAttribute(LONG* pnValue, char* lpszBuffer) {
    if (!checkInit()) return -1;
    const CPreferences& p = *m_pPrefs;
    // A null pointer becomes ~0u, which falls to the default case.
    DWORD attribute = pnValue ? static_cast<DWORD>(*pnValue) : ~0u;

    const CString* text = nullptr;
    // Text fields copy 16 bytes unless their case sets another size.
    size_t size = 16;
    LONG number = 0;
    switch (attribute) {
    case 0:
        // 17 bytes, no terminator.
        if (lpszBuffer) memcpy(lpszBuffer, kVersion, sizeof kVersion - 1);
        return 1;
    case 1: number = p.m_DataSrc; break;
    case 2: text = &p.m_ServerIP; break;
    case 3: text = &p.m_ServerPort; size = 6; break;
    case 4: number = p.m_Timeout; break;
    case 5: number = p.m_ServerDocTransferMode; break;
    case 6: text = &p.m_ServerDocRootPath; size = 256; break;
    case 7: text = &p.m_RootPath; size = 64; break;
    case 8: text = &p.m_Language; break;
    case 9: number = p.m_MultiSearchWords; break;
    case 10: text = &p.m_IsNear; break;
    case 11: number = p.m_WindowSize; break;
    case 12: number = p.m_Width; break;
    case 13: number = p.m_Height; break;
    case 14: number = p.m_OpenTo; break;
    case 15: number = p.m_Scale; break;
    case 16: number = p.m_ViewingMethod; break;
    case 17: text = &p.m_HelperName; break;
    case 18: text = &p.m_PluginLoc; size = 256; break;
    case 19: text = &p.m_UserName; break;
    case 20: text = &p.m_AlternateAddress; size = 128; break;
    default:
        // Results: 0 here for an unknown attribute, -1 without init, 1 for text or the version, 2
        // for a number.
        if (pnValue) *pnValue = -1;
        if (lpszBuffer) memcpy(lpszBuffer, kInvalidRequest, sizeof kInvalidRequest);
        return 0;
    }
    if (text) {
        if (lpszBuffer) copyField(lpszBuffer, *text, size);
        return 1;
    }
    *pnValue = number;
    return 2;
}
