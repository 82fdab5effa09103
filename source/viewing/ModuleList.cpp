/*
 * Builds a list of plug-in libraries by making a folder current and enumerating its .dll files. A
 * record is kept for each library whose version block declares file extensions, a MIME type and a
 * description. Scan clears the list and drives scanFolder, which calls addModule for each file;
 * memory failures in either come back as exceptions that Scan reports. FindByExtension walks the
 * records in the order they were found and returns the first whose extension list matches.
 */
#include "ModuleList.h"
#include "TessarinApp.h"
#include "VersionBlock.h"
#include "MemoryReport.h"
#include "resource.h"
#include <direct.h>
#include <memory>
#include <new>

CModuleList::CModuleList() { Scan(nullptr); }

CModuleList::~CModuleList() { clear(); }

void CModuleList::clear() {
    // The list owns its records: each is taken back as its node goes.
    while (m_modules.GetCount() > 0) {
        m_modules.MoveFirst();
        // Deleted at the end of each pass, after RemoveCurrent has dropped its node.
        std::unique_ptr<ModuleInfo> record(m_modules.GetCurrent());
        m_modules.RemoveCurrent();
    }
}

namespace {

// Ends a file search begun with FindFirstFile.
struct FindRelease {
    void operator()(HANDLE h) const { ::FindClose(h); }
};
using FindHandle = std::unique_ptr<std::remove_pointer<HANDLE>::type, FindRelease>;

} // namespace

int CModuleList::Scan(const char* lpszFolder) {
    clear();
    int count = 0;
    // Running out of memory ends the scan with its report; the records made so far stay.
    try {
        // The count covers every .dll file found, not only the recorded ones: with three files of
        // which one lacks MIMEType, Scan returns 3 while GetCount gives 2.
        scanFolder(lpszFolder, count);
    } catch (const std::bad_alloc& e) {
        ReportNoMemory(e, "ModuleList", __LINE__);
    } catch (CMemoryException* e) {
        ReportNoMemory(e, "ModuleList", __LINE__);
        e->Delete();
    }
    return count;
}

void CModuleList::scanFolder(const char* lpszFolder, int& rCount) {
    CString folder = lpszFolder ? CString(lpszFolder) : GetTessarinApp()->m_prefs.m_strPluginLoc;
    // Capped at 259 characters, so the folder plus its trailing backslash fits in 260.
    folder = folder.Left(259);
    if (folder.IsEmpty()) return;
    if (folder[folder.GetLength() - 1] != '\\') folder += '\\';
    if (folder.GetLength() >= 2 && folder[1] == ':') {
        char drive[3] = {folder[0], ':', '\0'};
        // Drives are numbered from 1 for A: "d:\x" gives toupper 'D' minus 'A' plus 1, which is 4.
        // A nonzero return means the drive could not be selected.
        if (_chdrive(toupper((unsigned char)folder[0]) - 'A' + 1) != 0) {
            CString format, text;
            format.LoadString(IDS_PLUGIN_DRIVE);
            text.Format(format, drive);
            AfxShowMessageBox(nullptr, text, nullptr, MB_OK, IDS_PLUGIN_DRIVE);
            return;
        }
    }
    // The search below uses the relative pattern "*.dll", so the folder must be the process's
    // current directory, and it stays current after the scan.
    if (!::SetCurrentDirectoryA(folder)) {
        CString format, text;
        format.LoadString(IDS_PLUGIN_FOLDER);
        text.Format(format, (const char*)folder.Left(2), (const char*)folder.Mid(2));
        AfxShowMessageBox(nullptr, text, nullptr, MB_OK, IDS_PLUGIN_FOLDER);
        return;
    }
    WIN32_FIND_DATAA fd;
    FindHandle find(::FindFirstFileA("*.dll", &fd));
    if (find.get() == INVALID_HANDLE_VALUE) {
        // Released without FindClose, because no search was opened. A folder with no match leaves
        // the count unchanged.
        find.release();
        return;
    }
    do {
        ++rCount;
        addModule(folder + fd.cFileName);
    } while (::FindNextFileA(find.get(), &fd));
}

void CModuleList::addModule(const CString& strPath) {
    CVersionBlock block(strPath);
    CString extents, mime, description;
    if (!block.GetString("FileExtents", extents) || !block.GetString("MIMEType", mime) ||
        !block.GetString("FileDescription", description))
        return;
    std::unique_ptr<ModuleInfo> info(new ModuleInfo{});
    // Each copy is cut to its buffer size less one and always terminated, so FileExtents keeps at
    // most 29 characters.
    lstrcpynA(info->path, strPath, sizeof info->path);
    lstrcpynA(info->FileExtents, extents, sizeof info->FileExtents);
    lstrcpynA(info->MIMEType, mime, sizeof info->MIMEType);
    lstrcpynA(info->FileDescription, description, sizeof info->FileDescription);
    try {
        m_modules.AddTail(info.get());
    } catch (ContainerEx* e) {
        // No node for the record: the list is out of memory like any other allocation.
        std::unique_ptr<ContainerEx> thrown(e);
        // The container's exception is deleted by thrown, and during unwinding info frees the
        // record, so nothing is left half-added. Scan catches the memory exception.
        AfxThrowMemoryException();
    }
    info.release();   // now the list's
}

int CModuleList::FindByExtension(const char* lpszExtension, CString& rPath, CString& rMimeType) {
    if (!lpszExtension || !*lpszExtension || m_modules.GetCount() == 0) return 0;
    m_modules.MoveFirst();
    do {
        ModuleInfo* info = m_modules.GetCurrent();
        // The first character is skipped, so the leading dot of ".pdf" is dropped before matching.
        if (MatchExtension(lpszExtension + 1, info->FileExtents)) {
            rPath = info->path;
            rMimeType = info->MIMEType;
            return 1;
        }
    } while (m_modules.MoveNext());
    return 0;
}

int CModuleList::MatchExtension(const char* lpszExtension, const char* lpszList) {
    CString list(lpszList);
    int start = 0;
    while (start < list.GetLength()) {
        int end = start;
        while (end < list.GetLength() && !strchr(",;| ", list[end])) ++end;
        // Tokens are split on comma, semicolon, bar or space and compared without case. With
        // "pdf;FDF" and "fdf", the first token fails, start moves to 4, and "FDF" matches. Empty
        // tokens from adjacent separators are skipped.
        if (end > start && list.Mid(start, end - start).CompareNoCase(lpszExtension) == 0) return 1;
        start = end + 1;
    }
    return 0;
}
