/*
 * Maps a whole file read-only and records its stamp: size, last-write time and creation time, each
 * time as one 64-bit count. StampOfPath reads the same stamp for a path without opening it, so the
 * two can be compared with FileStamp's equality to tell whether the file on disk still matches the
 * mapping.
 */
#include "MappedFile.h"

namespace searchkit {

namespace {
// Joins the two 32-bit halves of a FILETIME into one count of 100-nanosecond ticks, high half
// first.
uint64_t Ticks(const FILETIME& t)
{
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}
}  // namespace

bool StampOfPath(const std::string& path, FileStamp* stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    // A directory is refused like a path whose attributes cannot be read.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a) || (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    stamp->size = (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    stamp->written = Ticks(a.ftLastWriteTime);
    stamp->created = Ticks(a.ftCreationTime);
    return true;
}

MappedFile::~MappedFile()
{
    if (m_data) UnmapViewOfFile(m_data);
}

bool MappedFile::Open(const std::string& path, bool* missing)
{
    *missing = false;
    // FILE_SHARE_DELETE lets another process delete or rename the file while it is open and
    // mapped, and without FILE_SHARE_WRITE no one can open it for writing meanwhile.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        *missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        return false;
    }
    m_file.Reset(h);
    LARGE_INTEGER size;
    // An empty file fails here, because a file of zero length cannot be mapped.
    if (!GetFileSizeEx(h, &size) || size.QuadPart <= 0) return false;
    m_size = size_t(size.QuadPart);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    m_stamp.size = m_size;
    m_stamp.written = Ticks(info.ftLastWriteTime);
    m_stamp.created = Ticks(info.ftCreationTime);
    // Sizes of 0 map the whole file at its current length.
    HANDLE m = CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!m) return false;
    m_mapping.Reset(m);
    m_data = static_cast<const uint8_t*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    // The view keeps what it shows; the handles are not needed any more.
    m_mapping.Reset(nullptr);
    m_file.Reset(INVALID_HANDLE_VALUE);
    return m_data != nullptr;
}

}  // namespace searchkit
