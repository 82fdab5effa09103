// CVersionBlock: the version resource of a file, read once, with its first translation.
#pragma once
#include "framework.h"
#include <vector>

class CVersionBlock {
public:
    // Reads the block of the file; IsLoaded is false when it has none or it cannot be read.
    explicit CVersionBlock(const char* lpszFileName);
    bool IsLoaded() const { return !m_data.empty(); }
    // True when the block has a translation table; its first entry is used for every lookup.
    bool HasTranslation() const { return m_hasTranslation; }
    // The string value of the first translation; false when it is missing.
    bool GetString(const char* lpszName, CString& rValue) const;

private:
    std::vector<BYTE> m_data;
    bool m_hasTranslation = false;
    WORD m_language = 0;
    WORD m_codePage = 0;
};
