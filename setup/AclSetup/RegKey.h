// An open registry key, closed when the holder goes.
#pragma once
#include <windows.h>

class RegKey {
public:
    RegKey() = default;
    ~RegKey() { if (m_hKey) RegCloseKey(m_hKey); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens the key below the root with exactly the rights asked; the registry's error code.
    LONG Open(HKEY hRoot, const char* lpszPath, REGSAM samDesired) {
        return RegOpenKeyExA(hRoot, lpszPath, 0, samDesired, &m_hKey);
    }
    HKEY Get() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};
