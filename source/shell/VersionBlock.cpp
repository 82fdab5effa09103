/*
 * Loads a file's version resource into a buffer once and looks up its string values under the
 * first language and code page of its translation table.
 */
#include "VersionBlock.h"

CVersionBlock::CVersionBlock(const char* lpszFileName) {
    DWORD handle = 0;
    DWORD size = ::GetFileVersionInfoSizeA(lpszFileName, &handle);
    if (size == 0) return;
    m_data.resize(size);
    if (!::GetFileVersionInfoA(lpszFileName, 0, size, m_data.data())) {
        m_data.clear();
        return;
    }
    WORD* pTranslation = nullptr;
    UINT len = 0;
    // At least four bytes hold one whole entry: a language word followed by a code-page word.
    if (::VerQueryValueA(m_data.data(), "\\VarFileInfo\\Translation", (void**)&pTranslation, &len) && pTranslation && len >= 4) {
        m_language = pTranslation[0];
        m_codePage = pTranslation[1];
        m_hasTranslation = true;
    }
}

bool CVersionBlock::GetString(const char* lpszName, CString& rValue) const {
    if (!m_hasTranslation) return false;
    char path[128];
    wsprintfA(path, "\\StringFileInfo\\%04x%04x\\%s", m_language, m_codePage, lpszName);
    char* value = nullptr;
    UINT len = 0;
    if (!::VerQueryValueA(const_cast<BYTE*>(m_data.data()), path, (void**)&value, &len) || !value) return false;
    rValue = CString(value, len > 0 && value[len - 1] == '\0' ? (int)len - 1 : (int)lstrlenA(value));
    return true;
}
