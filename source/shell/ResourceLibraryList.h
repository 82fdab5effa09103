// CResourceLibraryList: the catalogue of the language resource libraries beside the program,
// from language name to library file name.
#pragma once
#include "framework.h"

class CResourceLibraryList : public CMapStringToString {
public:
    // Builds the catalogue; a failure is shown in a plain message box and the catalogue stays as
    // far as it got.
    CResourceLibraryList();
    // Makes the program's folder current and maps every library found there. Throws the text of
    // the failure as a CString (6008, 6006, 6007).
    void Build();
    // The language the library serves, or empty when the file is no language resource library.
    static CString GetLibraryLanguage(const char* lpszFileName);
    BOOL Lookup(const char* lpszLanguage, CString& rFileName) const { return CMapStringToString::Lookup(lpszLanguage, rFileName); }
    // The FileVersion of the file's version block, or empty. Throws the text of message 6002 as a
    // CString when no memory is left for the block.
    static CString GetFileVersion(const char* lpszFileName);
    // 1 when the library's FileVersion fits the program's ResDllVersion; otherwise the message
    // (6002 when the library's version cannot be read for want of memory).
    static int CheckVersion(const char* lpszBuild, const char* lpszRequired, const char* lpszFileName);
    // Both version texts as the C library reads a decimal number, in single precision.
    static bool VersionsFit(const char* lpszRequired, const char* lpszFound);
    void FillListBox(CListBox* pListBox) const;
};
