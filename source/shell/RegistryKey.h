// CRegistryKey: one open registry key, closed when the object goes.
#pragma once
#include "framework.h"

class CRegistryKey {
public:
    CRegistryKey() = default;
    ~CRegistryKey() { Close(); }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    bool Open(HKEY hRoot, const char* lpszPath, REGSAM access) {
        Close();
        HKEY h = nullptr;
        if (::RegOpenKeyExA(hRoot, lpszPath, 0, access, &h) != ERROR_SUCCESS) return false;
        m_hKey = h;
        return true;
    }
    bool Create(HKEY hRoot, const char* lpszPath, REGSAM access) {
        Close();
        HKEY h = nullptr;
        if (::RegCreateKeyExA(hRoot, lpszPath, 0, nullptr, 0, access, nullptr, &h, nullptr) != ERROR_SUCCESS) return false;
        m_hKey = h;
        return true;
    }
    void Close() {
        if (m_hKey) ::RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
    // A string value that fits in a buffer of nBufferSize bytes (its terminator included); false
    // when it is missing, no string, or longer.
    bool QueryString(const char* lpszName, CString& value, DWORD nBufferSize) const;
    bool SetString(const char* lpszName, const char* lpszValue) const {
        return ::RegSetValueExA(m_hKey, lpszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                                (DWORD)strlen(lpszValue) + 1) == ERROR_SUCCESS;
    }
    operator HKEY() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};
