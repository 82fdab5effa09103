#include "MappedFile.h"

namespace searchkit {

MappedFile::~MappedFile()
{
    if (m_data) UnmapViewOfFile(m_data);
}

bool MappedFile::Open(const std::string& path, bool* missing)
{
    *missing = false;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        *missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        return false;
    }
    m_file.Reset(h);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size) || size.QuadPart <= 0) return false;
    m_size = size_t(size.QuadPart);
    HANDLE m = CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!m) return false;
    m_mapping.Reset(m);
    m_data = static_cast<const uint8_t*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    return m_data != nullptr;
}

}  // namespace searchkit
