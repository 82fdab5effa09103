#include "LibraryPath.h"
#include <cstring>

CString FullPath(const char* lpszPath) {
    DWORD size = GetFullPathNameA(lpszPath, 0, nullptr, nullptr);
    if (size == 0) return CString();
    CString full;
    DWORD n = GetFullPathNameA(lpszPath, size, full.GetBuffer(int(size)), nullptr);
    full.ReleaseBuffer(n < size ? int(n) : 0);
    return full;
}

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

bool IsDeviceName(const char* lpszComponent) {
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    size_t n = strcspn(lpszComponent, ".:");
    while (n > 0 && lpszComponent[n - 1] == ' ') --n;
    CString name(lpszComponent, int(n));
    for (const char* device : kDevices)
        if (name.CompareNoCase(device) == 0) return true;
    if (n != 4) return false;
    const unsigned char last = static_cast<unsigned char>(name[3]);
    const bool port = name.Left(3).CompareNoCase("COM") == 0 || name.Left(3).CompareNoCase("LPT") == 0;
    return port && ((last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3);
}

bool ResolveBelow(const CString& strFolder, const CString& strRelative, CString& strResolved) {
    strResolved.Empty();
    // Every component is checked, not only the last: a device name anywhere has no place here.
    const char* p = strRelative;
    while (*p) {
        size_t n = strcspn(p, "\\/");
        if (n > 0 && IsDeviceName(CString(p, int(n)))) return false;
        p += n;
        while (isSeparator(*p)) ++p;
    }

    CString folder = FullPath(strFolder);
    while (!folder.IsEmpty() && isSeparator(folder[folder.GetLength() - 1]))
        folder = folder.Left(folder.GetLength() - 1);
    if (folder.IsEmpty()) return false;
    CString full = FullPath(folder + "\\" + strRelative);
    // What was checked must be what is opened: a path that resolves further when resolved
    // again (a component of dots the system shortens) is refused.
    if (full.IsEmpty() || FullPath(full) != full) return false;
    const CString prefix = folder + "\\";
    if (full.GetLength() <= prefix.GetLength() || full.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return false;
    strResolved = full;
    return true;
}
