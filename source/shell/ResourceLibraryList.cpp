/*
 * Builds a map from language name to the file name of each DLL in the program's folder that serves
 * as one of this program's language libraries, and checks a library's FileVersion against a
 * required one. Build makes the executable's drive and folder current, then scans "*.dll" there.
 * GetLibraryLanguage accepts a file only when three version fields match the program's own
 * strings, ignoring case, and uses its InternalName as the key. Failures in Build travel as thrown
 * CString texts, which the constructor shows, and entries mapped before the failure stay.
 */
#include "ResourceLibraryList.h"
#include "TessarinApp.h"
#include "VersionBlock.h"
#include "resource.h"
#include <cstdlib>
#include <direct.h>
#include <new>

namespace {
CString programString(UINT nID) {
    CString s;
    s.LoadString(nID);
    return s;
}
} // namespace

// 10 is the map's block size. The hash table size of 17 must be set before the first entry is
// added, so it comes before Build.
CResourceLibraryList::CResourceLibraryList() : CMapStringToString(10) {
    InitHashTable(17);
    try {
        Build();
    } catch (const CString& message) {
        AfxMessageBox(message);
    } catch (const std::bad_alloc&) {
        // No memory left while a library's language was read: said as the version check says
        // it, and the catalogue stays as far as it got.
        AfxShowMessageBox(nullptr, programString(IDS_NO_MEMORY_SHORT), nullptr, MB_OK, IDS_NO_MEMORY_SHORT);
    }
}

void CResourceLibraryList::Build() {
    char path[MAX_PATH];
    // A zero means the call failed, and a count reaching the size given means the path was cut
    // short; either way there is no folder to scan.
    DWORD n = ::GetModuleFileNameA(nullptr, path, 259);
    if (n == 0 || n >= 259) throw programString(IDS_NO_MODULE_PATH);
    char drive[_MAX_DRIVE], dir[_MAX_DIR];
    _splitpath(path, drive, dir, nullptr, nullptr);
    // _chdrive counts drives from 1, so a drive of "c:" gives 'C' - 'A' + 1 = 3. A path without a
    // drive letter skips the change.
    if (drive[0] && _chdrive(toupper((unsigned char)drive[0]) - 'A' + 1) != 0) {
        CString msg;
        msg.Format(programString(IDS_CHANGE_DRIVE), drive);
        throw msg;
    }
    CString folder(dir);
    // A trailing backslash is dropped unless the folder is the root alone: "\Prog\" becomes
    // "\Prog", while "\" stays so that drive plus folder still names the root.
    if (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '\\') folder = folder.Left(folder.GetLength() - 1);
    // The relative "*.dll" pattern below is searched in the current directory set here.
    if (!::SetCurrentDirectoryA(CString(drive) + folder)) {
        CString msg;
        msg.Format(programString(IDS_CHANGE_FOLDER), drive, dir);
        throw msg;
    }
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA("*.dll", &fd);
    // When nothing matches, the catalogue stays empty and no message is shown.
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        CString language = GetLibraryLanguage(fd.cFileName);
        // When two libraries give the same language, the one found later replaces the earlier one,
        // because SetAt overwrites an existing key.
        if (!language.IsEmpty()) SetAt(language, fd.cFileName);
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
}

CString CResourceLibraryList::GetLibraryLanguage(const char* lpszFileName) {
    CVersionBlock block(lpszFileName);
    static const struct { const char* name; UINT id; } checks[] = {
        {"ProductName", IDS_RESLIB_PRODUCT}, {"FileDescription", IDS_RESLIB_DESCRIPTION}, {"CompanyName", IDS_RESLIB_COMPANY}};
    // Every check must pass. A missing field, or any difference beyond letter case, rejects the
    // file with an empty result.
    for (const auto& c : checks) {
        CString value;
        if (!block.GetString(c.name, value) || value.CompareNoCase(programString(c.id)) != 0) return CString();
    }
    CString language;
    // A file whose InternalName reads empty gives an empty language, and Build skips it.
    block.GetString("InternalName", language);
    return language;
}

CString CResourceLibraryList::GetFileVersion(const char* lpszFileName) {
    CString version;
    try {
        CVersionBlock(lpszFileName).GetString("FileVersion", version);
    } catch (const std::bad_alloc&) {
        // An allocation failure while reading the block becomes the program's short out-of-memory
        // text, which CheckVersion shows.
        throw programString(IDS_NO_MEMORY_SHORT);
    }
    return version;
}

bool CResourceLibraryList::VersionsFit(const char* lpszRequired, const char* lpszFound) {
    float required = (float)strtod(lpszRequired ? lpszRequired : "", nullptr);
    float found = (float)strtod(lpszFound ? lpszFound : "", nullptr);
    return required == found;
}

int CResourceLibraryList::CheckVersion(const char* lpszBuild, const char* lpszRequired, const char* lpszFileName) {
    CString found;
    try {
        found = GetFileVersion(lpszFileName);
    } catch (const CString& message) {
        // No memory for the library's version block: the start cannot go on.
        AfxShowMessageBox(nullptr, message, nullptr, MB_ICONSTOP, IDS_NO_MEMORY_SHORT);
        return 0;
    }
    if (VersionsFit(lpszRequired, found)) return 1;
    ::MessageBeep(MB_OK);
    CTessarinApp* pApp = GetTessarinApp();
    // Without an application object, the English message is chosen.
    CString language = pApp ? pApp->m_prefs.GetLanguage() : CString("English");
    // The library that does not fit cannot speak for itself: French has the program's own French
    // text, every other language the English one.
    const UINT id = language.CompareNoCase("French") == 0 ? IDS_RESLIB_VERSION_FRENCH : IDS_RESLIB_VERSION_ENGLISH;
    CString text;
    // The arguments are, in order: the build, the required version, the version found, the file
    // name and the language.
    text.Format(programString(id), lpszBuild, lpszRequired, (const char*)found, lpszFileName, (const char*)language);
    AfxShowMessageBox(nullptr, text, nullptr, MB_ICONSTOP, id);
    return 0;
}

// Adds only the language names, in the map's iteration order; a list box with a sort style
// reorders them.
void CResourceLibraryList::FillListBox(CListBox* pListBox) const {
    POSITION pos = GetStartPosition();
    while (pos) {
        CString language, file;
        GetNextAssoc(pos, language, file);
        pListBox->AddString(language);
    }
}
