#include "LocalCollectionRequest.h"
#include "CollectionTable.h"
#include "LibraryPath.h"
#include "MountList.h"
#include "RequestMessages.h"
#include "TessarinApp.h"
#include "resource.h"
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
const char kLocalServer[] = "dummyserver";

// True when the file holds a token after what was read: entries the list loses to its limit.
bool moreTokensFollow(CFile& file) {
    char bytes[512];
    UINT n;
    while ((n = file.Read(bytes, sizeof bytes)) > 0)
        if (HoldsMountToken(bytes, static_cast<int>(n))) return true;
    return false;
}
} // namespace

CLocalCollectionRequest::CLocalCollectionRequest(const char* lpszRequest, int nCode, int nServiceString)
    : CServerRequest(lpszRequest, nCode, nServiceString) {}

int CLocalCollectionRequest::Execute() {
    m_strReply.Empty();
    m_nReplyLength = 0;
    size_t n = strcspn(m_szRequest, ";");
    if (n == 0) return REQ_FAILED;
    int code = static_cast<int>(strtol(m_szRequest, nullptr, 10));
    switch (code) {
    case 5203:   // server message
    case 5223:   // log-in check
        return REQ_FAILED;
    case 5230:
    case 5270:
        return AnswerFromList(code);
    default:
        m_strReply = "<ERROR>";
        m_nReplyLength = m_strReply.GetLength();
        return REQ_OK;
    }
}

int CLocalCollectionRequest::AnswerFromList(int nCode) {
    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp) return REQ_FAILED;
    // Says what is wrong with the root path and opens the preferences on it: whether to try again.
    auto rootPathChanged = [pApp](UINT nMessage, const char* lpszPath) {
        ShowRequestMessage(nMessage, MB_OK, lpszPath);
        pApp->m_bPrefsFromRequest = 1;
        int result = pApp->ShowPreferences();
        pApp->m_bPrefsFromRequest = 0;
        return result == IDOK;
    };
    for (;;) {
        CPreferences& prefs = pApp->m_prefs;
        CString path = prefs.m_strRootPath + "\\collect\\mount.dat";
        // The preferences may have switched to server mode during an earlier attempt.
        if (prefs.m_nDataSrc == 0) return REQ_FAILED;

        // A path longer than Windows takes cannot be opened, whether the folder exists or not:
        // the root path is to blame, not a missing folder.
        if (path.GetLength() >= MAX_PATH) {
            if (rootPathChanged(IDS_ERR_LIBRARY_PATH_TOO_LONG, path)) continue;
            return REQ_FAILED;
        }
        CFile file;
        CFileException error;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error)) {
            if (error.m_cause == CFileException::hardIO) {
                if (ShowRequestMessage(IDS_ERR_DRIVE_NOT_READY, MB_OKCANCEL) == IDOK) continue;
                int result = pApp->ShowPreferences();
                if (pApp->m_prefs.m_nDataSrc != 1) return REQ_FAILED;
                if (result == IDOK) continue;
                return REQ_FAILED;
            }
            if (error.m_cause == CFileException::badPath) {
                if (rootPathChanged(IDS_ERR_NO_LIBRARY_FOLDER, prefs.m_strRootPath)) continue;
                return REQ_FAILED;
            }
            error.ReportError();
            return REQ_FAILED;
        }

        // Prepare the table: made once, emptied on every later answer.
        try {
            pApp->m_pCollectionTable.Allocate();
        } catch (const std::bad_alloc&) {
            CMemoryException e;
            e.ReportError();
            return REQ_FAILED;
        }
        pApp->m_pCollectionTable.Clear(pApp->m_nCollections);

        char bytes[kMountListBytes];
        UINT nRead = 0;
        bool bCut = false;
        try {
            nRead = file.Read(bytes, sizeof bytes);
            bCut = nRead == sizeof bytes && moreTokensFollow(file);
        } catch (CFileException* e) {
            e->ReportError();
            e->Delete();
            return REQ_FAILED;
        }
        std::vector<MountEntry> entries = ParseMountList(bytes, static_cast<int>(nRead));
        if ((bCut || entries.size() > size_t(kMaxCollections)) && !pApp->m_bCollectionsLeftOutTold) {
            pApp->m_bCollectionsLeftOutTold = true;
            ShowRequestMessage(IDS_COLLECTIONS_LEFT_OUT, MB_OK, (const char*)path, int(kMountListBytes),
                               int(kMaxCollections));
        }
        if (entries.empty()) {
            ShowRequestMessage(IDS_ERR_COLLECTION_LIST, MB_OK);
            return REQ_FAILED;
        }
        if (entries.size() > size_t(kMaxCollections)) entries.resize(kMaxCollections);

        // A collection lies in a folder of the library: a directory that leads out of
        // RootPath\collect or names a device fails the whole list, so no search reaches it.
        const CString collect = prefs.m_strRootPath + "\\collect";
        for (const MountEntry& e : entries) {
            CString resolved;
            if (!ResolveBelow(collect, e.directory, resolved)) {
                CFileException refused(CFileException::badPath, ERROR_BAD_PATHNAME, collect + "\\" + e.directory);
                refused.ReportError();
                return REQ_FAILED;
            }
        }

        // The table holds kMaxCollections entries; the reply lists what the table holds.
        CString reply;
        int count = 0;
        for (const MountEntry& e : entries) {
            const CString& name = nCode == 5270 ? e.directory : e.title;
            if (!pApp->m_pCollectionTable.SetEntry(count, name, kLocalServer, e.directory)) {
                pApp->m_nCollections = count;
                CMemoryException oom;
                oom.ReportError();
                return REQ_FAILED;
            }
            ++count;
            reply += "[0.0.0.0];0;";
            if (nCode == 5270)
                reply += e.directory + ";" + e.directory + ";" + e.title + ";";
            else
                reply += e.title + ";" + e.directory + ";";
        }
        pApp->m_nCollections = count;
        m_strReply = reply;
        m_nReplyLength = m_strReply.GetLength();
        return REQ_OK;
    }
}

int CLocalCollectionRequest::GetResult(char** ppReply) {
    if (!ppReply) return REQ_FAILED;
    *ppReply = m_strReply.GetBuffer();
    return m_nReplyLength;
}
