/*
 * Reads a string value from an open key into a CString, within a caller-given byte limit.
 */
#include "RegistryKey.h"
#include <vector>

bool CRegistryKey::QueryString(const char* lpszName, CString& value, DWORD nBufferSize) const {
    if (!m_hKey || nBufferSize == 0) return false;
    // One zero byte more than the query may fill, so the text always ends inside the buffer.
    std::vector<char> buf(nBufferSize + 1, 0);
    DWORD type = 0, size = nBufferSize;
    if (::RegQueryValueExA(m_hKey, lpszName, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
        return false;
    // Values of other types are refused even when the query succeeds.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // A value stored without its terminator still ends inside the buffer.
    value = CString(buf.data(), (int)strnlen(buf.data(), size));
    return true;
}
