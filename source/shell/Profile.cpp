/*
 * Reads and writes named integers, strings and binary values, either in the registry or, when no
 * company key is set, in a private initialisation file. Each call opens its key chain anew through
 * GetAppRegistryKey and GetSectionKey and closes it before returning, so no key stays open between
 * calls. SetKey and SetRegistryKey must come before the calls they affect: the root key chooses
 * the access rights and the company key chooses the store. Binary values go into the
 * initialisation file as text through EncodeProfileBinary and DecodeProfileBinary.
 */
#include "Profile.h"
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

char* duplicate(const char* s) { return s ? _strdup(s) : nullptr; }

// An open registry key, closed when it goes out of scope.
class RegKey {
public:
    explicit RegKey(HKEY h = nullptr) : m_h(h) {}
    ~RegKey() { if (m_h) RegCloseKey(m_h); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY get() const { return m_h; }
    HKEY* out() { return &m_h; }
    HKEY release() { HKEY h = m_h; m_h = nullptr; return h; }
private:
    HKEY m_h;
};

// Without a profile name the initialisation file is "Tessarin.ini".
const char* iniFile(const char* profileName) { return profileName ? profileName : "Tessarin.ini"; }

} // namespace

CProfile::CProfile(const char* lpszAppName)
    : m_hRootKey(HKEY_CURRENT_USER), m_pszRegistryKey(nullptr), m_pszProfileName(nullptr),
      m_pszAppName(duplicate(lpszAppName ? lpszAppName : "")) {}

CProfile::CProfile(const CProfile& other)
    : m_hRootKey(other.m_hRootKey), m_pszRegistryKey(duplicate(other.m_pszRegistryKey)),
      m_pszProfileName(duplicate(other.m_pszProfileName)), m_pszAppName(duplicate(other.m_pszAppName)) {}

CProfile& CProfile::operator=(const CProfile& other) {
    if (this != &other) {
        char* key = duplicate(other.m_pszRegistryKey);
        char* profile = duplicate(other.m_pszProfileName);
        char* app = duplicate(other.m_pszAppName);
        free(m_pszRegistryKey);
        free(m_pszProfileName);
        free(m_pszAppName);
        m_pszRegistryKey = key;
        m_pszProfileName = profile;
        m_pszAppName = app;
        m_hRootKey = other.m_hRootKey;
    }
    return *this;
}

CProfile::~CProfile() {
    free(m_pszRegistryKey);
    free(m_pszProfileName);
    free(m_pszAppName);
}

// The program key is named after the application, so after this call both names needed by
// GetAppRegistryKey are set.
void CProfile::SetRegistryKey(const char* lpszRegistryKey) {
    free(m_pszRegistryKey);
    m_pszRegistryKey = duplicate(lpszRegistryKey);
    free(m_pszProfileName);
    m_pszProfileName = duplicate(m_pszAppName);
}

void CProfile::SetRegistryKey(UINT nIDRegistryKey) {
    char text[257];
    // The text is cut to fit the 257-byte buffer.
    AfxLoadString(nIDRegistryKey, text, sizeof text);
    SetRegistryKey(text);
}

REGSAM CProfile::accessRights() const {
    // Only HKEY_CURRENT_USER is opened with rights to write and create; any other root is opened
    // for reading.
    return m_hRootKey == HKEY_CURRENT_USER ? (KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) : KEY_READ;
}

HKEY CProfile::GetAppRegistryKey() {
    if (!m_pszRegistryKey || !m_pszProfileName) return nullptr;
    REGSAM sam = accessRights();
    RegKey software, company, app;
    DWORD disposition;
    // "software" must already exist: it is opened, while the keys below it are created when
    // missing.
    if (RegOpenKeyExA(m_hRootKey, "software", 0, sam, software.out()) != ERROR_SUCCESS) return nullptr;
    if (RegCreateKeyExA(software.get(), m_pszRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr,
                        company.out(), &disposition) != ERROR_SUCCESS)
        return nullptr;
    if (RegCreateKeyExA(company.get(), m_pszProfileName, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr,
                        app.out(), &disposition) != ERROR_SUCCESS)
        return nullptr;
    // The intermediate keys close when their RegKey objects go; only the program key is handed to
    // the caller.
    return app.release();
}

HKEY CProfile::GetSectionKey(const char* lpszSection) {
    // The program key is closed on return; only the section key stays open for the caller.
    RegKey app(GetAppRegistryKey());
    if (!app.get()) return nullptr;
    HKEY section = nullptr;
    DWORD disposition;
    if (RegCreateKeyExA(app.get(), lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, accessRights(), nullptr,
                        &section, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return section;
}

UINT CProfile::GetProfileIntA(const char* lpszSection, const char* lpszEntry, int nDefault) {
    if (!m_pszRegistryKey) return GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, iniFile(m_pszProfileName));
    RegKey section(GetSectionKey(lpszSection));
    if (!section.get()) return static_cast<UINT>(nDefault);
    DWORD value = 0, type = 0, size = sizeof value;
    // The value is read into four bytes, so a longer value fails the query and yields nDefault.
    if (RegQueryValueExA(section.get(), lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return static_cast<UINT>(nDefault);
    return value;
}

CString CProfile::GetProfileStringA(const char* lpszSection, const char* lpszEntry, const char* lpszDefault) {
    if (!lpszDefault) lpszDefault = "";
    if (!m_pszRegistryKey) {
        char buf[4096];
        // In the file form a value longer than the buffer comes back cut to fit it.
        GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault, buf, sizeof buf, iniFile(m_pszProfileName));
        return CString(buf);
    }
    RegKey section(GetSectionKey(lpszSection));
    if (!section.get()) return CString(lpszDefault);
    DWORD type = 0, size = 0;
    // The first query only asks for the size; the buffer gets one byte more for a terminator.
    if (RegQueryValueExA(section.get(), lpszEntry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return CString(lpszDefault);
    CString value;
    char* p = value.GetBuffer(static_cast<int>(size) + 1);
    DWORD size2 = size;
    // When the value has grown since the size was taken, this query fails and the default is
    // returned.
    if (RegQueryValueExA(section.get(), lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(p), &size2) !=
        ERROR_SUCCESS) {
        value.ReleaseBuffer(0);
        return CString(lpszDefault);
    }
    // The terminator goes at the end of what was read, never past the size the buffer was made
    // for.
    p[size2 <= size ? size2 : size] = '\0';
    value.ReleaseBuffer();
    return value;
}

BOOL CProfile::GetProfileBinary(const char* lpszSection, const char* lpszEntry, BYTE** ppData, UINT* pBytes) {
    *ppData = nullptr;
    *pBytes = 0;
    if (!m_pszRegistryKey) {
        CString text = GetProfileStringA(lpszSection, lpszEntry, nullptr);
        return DecodeProfileBinary(text, ppData, pBytes);
    }
    RegKey section(GetSectionKey(lpszSection));
    if (!section.get()) return FALSE;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(section.get(), lpszEntry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return FALSE;
    // At least one byte is allocated, so a zero-length value still returns TRUE with a buffer and
    // *pBytes 0.
    std::unique_ptr<BYTE[]> data(new BYTE[size ? size : 1]);
    if (RegQueryValueExA(section.get(), lpszEntry, nullptr, &type, data.get(), &size) != ERROR_SUCCESS) return FALSE;
    *ppData = data.release();
    *pBytes = size;
    return TRUE;
}

BOOL CProfile::WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue) {
    if (!m_pszRegistryKey) {
        char text[16];
        wsprintfA(text, "%d", nValue);
        return WritePrivateProfileStringA(lpszSection, lpszEntry, text, iniFile(m_pszProfileName));
    }
    RegKey section(GetSectionKey(lpszSection));
    if (!section.get()) return FALSE;
    // A negative number is stored as its bit pattern: -1 becomes 0xFFFFFFFF, which GetProfileIntA
    // returns as a UINT that converts back to -1.
    DWORD value = static_cast<DWORD>(nValue);
    return RegSetValueExA(section.get(), lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

BOOL CProfile::WriteProfileStringA(const char* lpszSection, const char* lpszEntry, const char* lpszValue) {
    // Null entry and null value mean the same in the file form: the section or the entry is
    // removed.
    if (!m_pszRegistryKey)
        return WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, iniFile(m_pszProfileName));
    if (!lpszEntry) {
        // Removes the whole section below the program key.
        RegKey app(GetAppRegistryKey());
        if (!app.get()) return FALSE;
        return RegDeleteKeyA(app.get(), lpszSection) == ERROR_SUCCESS;
    }
    RegKey section(GetSectionKey(lpszSection));
    if (!section.get()) return FALSE;
    if (!lpszValue) return RegDeleteValueA(section.get(), lpszEntry) == ERROR_SUCCESS;
    return RegSetValueExA(section.get(), lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                          static_cast<DWORD>(strlen(lpszValue) + 1)) == ERROR_SUCCESS;
}

BOOL CProfile::WriteProfileBinary(const char* lpszSection, const char* lpszEntry, const BYTE* pData, UINT nBytes) {
    if (!m_pszRegistryKey) {
        CString text = EncodeProfileBinary(pData, nBytes);
        // This goes back through WriteProfileStringA, which takes its file branch because there is
        // still no company key.
        return WriteProfileStringA(lpszSection, lpszEntry, text);
    }
    RegKey section(GetSectionKey(lpszSection));
    if (!section.get()) return FALSE;
    return RegSetValueExA(section.get(), lpszEntry, 0, REG_BINARY, pData, nBytes) == ERROR_SUCCESS;
}

CString EncodeProfileBinary(const BYTE* pData, UINT nBytes) {
    CString text;
    char* p = text.GetBufferSetLength(static_cast<int>(nBytes * 2));
    for (UINT i = 0; i < nBytes; ++i) {
        // Byte 0x3C gives 'A'+12 then 'A'+3, that is "MD"; zero bytes give an empty text.
        p[2 * i] = static_cast<char>('A' + (pData[i] & 0x0F));
        p[2 * i + 1] = static_cast<char>('A' + ((pData[i] >> 4) & 0x0F));
    }
    text.ReleaseBuffer(static_cast<int>(nBytes * 2));
    return text;
}

bool DecodeProfileBinary(const char* lpszText, BYTE** ppData, UINT* pBytes) {
    *ppData = nullptr;
    *pBytes = 0;
    size_t len = lpszText ? strlen(lpszText) : 0;
    // A single character also returns false, and with an odd length the last character is ignored.
    if (len < 2) return false;
    UINT n = static_cast<UINT>(len / 2);
    BYTE* data = new BYTE[n];
    for (UINT i = 0; i < n; ++i)
        data[i] = static_cast<BYTE>(((lpszText[2 * i] - 'A') & 0x0F) + 16 * ((lpszText[2 * i + 1] - 'A') & 0x0F));
    *ppData = data;
    *pBytes = n;
    return true;
}
