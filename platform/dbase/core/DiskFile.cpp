#include "DiskFile.h"
#include "fwfinalpath.h"

namespace dbase {

namespace {
const DWORD kLockOffsetHigh = 0x7fffffff;   // far beyond any record
const DWORD kRetryPause = 50;

OVERLAPPED At(uint64_t offset)
{
    OVERLAPPED o = {};
    o.Offset = DWORD(offset);
    o.OffsetHigh = DWORD(offset >> 32);
    return o;
}
}  // namespace

bool DiskFile::Open(const std::string& path, bool create, bool* missing)
{
    Close();
    HANDLE h = create ? CreateOwnFile(path)
                      : CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (missing) {
            DWORD e = GetLastError();
            *missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        }
        return false;
    }
    m_file.Reset(h);
    return true;
}

bool DiskFile::ReadAt(uint64_t offset, void* buffer, size_t size)
{
    OVERLAPPED o = At(offset);
    DWORD got = 0;
    if (!ReadFile(m_file.Get(), buffer, DWORD(size), &got, &o)) return false;
    return got == size;
}

bool DiskFile::WriteAt(uint64_t offset, const void* data, size_t size)
{
    OVERLAPPED o = At(offset);
    DWORD put = 0;
    if (!WriteFile(m_file.Get(), data, DWORD(size), &put, &o)) return false;
    return put == size;
}

bool DiskFile::Size(uint64_t* size) const
{
    LARGE_INTEGER li;
    if (!GetFileSizeEx(m_file.Get(), &li)) return false;
    *size = uint64_t(li.QuadPart);
    return true;
}

bool DiskFile::Truncate(uint64_t size)
{
    LARGE_INTEGER li;
    li.QuadPart = LONGLONG(size);
    return SetFilePointerEx(m_file.Get(), li, nullptr, FILE_BEGIN) && SetEndOfFile(m_file.Get());
}

bool DiskFile::Lock(int attempts)
{
    if (m_locked) return true;
    for (int i = 0; attempts < 0 || i < attempts; ++i) {
        OVERLAPPED o = {};
        o.OffsetHigh = kLockOffsetHigh;
        DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (attempts < 0 ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
        if (LockFileEx(m_file.Get(), flags, 0, 1, 0, &o)) {
            m_locked = true;
            return true;
        }
        if (attempts < 0) return false;   // a waiting lock fails only on an error
        if (i + 1 < attempts) Sleep(kRetryPause);
    }
    return false;
}

void DiskFile::Unlock()
{
    if (!m_locked) return;
    OVERLAPPED o = {};
    o.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(m_file.Get(), 0, 1, 0, &o);
    m_locked = false;
}

HANDLE CreateOwnFile(const std::string& path)
{
    HANDLE h = OpenOwnFileAt(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true);
    if (h == INVALID_HANDLE_VALUE) return h;
    // A file that was there already starts empty, as a new one.
    if (!SetEndOfFile(h)) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

bool DeleteOwnFile(const std::string& path)
{
    return RemoveOwnFileAt(path) == OwnRemoval::Gone;
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string WithExtension(const std::string& path, const char* ext)
{
    size_t slash = path.find_last_of("\\/");
    size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return path.substr(0, dot) + ext;
    return path + ext;
}

bool ReplaceFile(const std::string& path, const void* data, size_t size)
{
    std::string tmp = path + ".tmp";
    {
        DiskFile f;
        if (!f.Open(tmp, true) || !f.WriteAt(0, data, size)) {
            f.Close();
            DeleteOwnFile(tmp);
            return false;
        }
    }
    if (!MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteOwnFile(tmp);
        return false;
    }
    return true;
}

}  // namespace dbase
