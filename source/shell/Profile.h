// CProfile: the program's store of named values, kept in the registry below a root key chosen
// before each use, then "software", the company key, the program key and a section. Without a
// company key it falls back to a private initialisation file. Exported by the program.
#pragma once
#include "framework.h"

#if defined(TESSARIN_EXPORTS)
#define TESSARIN_API __declspec(dllexport)
#elif defined(TESSARIN_IMPORTS)
#define TESSARIN_API __declspec(dllimport)
#else
#define TESSARIN_API
#endif

class TESSARIN_API CProfile {
public:
    explicit CProfile(const char* lpszAppName);
    CProfile(const CProfile& other);
    CProfile& operator=(const CProfile& other);
    virtual ~CProfile();

    // The root key for the following calls: HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
    void SetKey(HKEY hRootKey) { m_hRootKey = hRootKey; }
    void SetRegistryKey(const char* lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);

    // Open keys for the caller to close; null when a step fails.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(const char* lpszSection);

    UINT GetProfileIntA(const char* lpszSection, const char* lpszEntry, int nDefault);
    CString GetProfileStringA(const char* lpszSection, const char* lpszEntry, const char* lpszDefault = nullptr);
    // The value's bytes in a new buffer that the caller frees with delete[].
    BOOL GetProfileBinary(const char* lpszSection, const char* lpszEntry, BYTE** ppData, UINT* pBytes);
    BOOL WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue);
    BOOL WriteProfileStringA(const char* lpszSection, const char* lpszEntry, const char* lpszValue);
    BOOL WriteProfileBinary(const char* lpszSection, const char* lpszEntry, const BYTE* pData, UINT nBytes);

    HKEY GetRootKey() const { return m_hRootKey; }
    const char* GetRegistryKeyName() const { return m_pszRegistryKey; }
    const char* GetProfileName() const { return m_pszProfileName; }

private:
    REGSAM accessRights() const;

    HKEY m_hRootKey;
    char* m_pszRegistryKey;
    char* m_pszProfileName;
    char* m_pszAppName;
};

// The initialisation-file form of binary data: two capital letters a byte, 'A' plus the low
// four bits, then 'A' plus the high four bits.
CString EncodeProfileBinary(const BYTE* pData, UINT nBytes);
// Decodes length/2 bytes; false for an empty text (no buffer).
bool DecodeProfileBinary(const char* lpszText, BYTE** ppData, UINT* pBytes);
