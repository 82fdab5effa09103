// Owns one Win32 file or mapping handle and closes it in its destructor.
#pragma once
#include <windows.h>

namespace searchkit {

class FileHandle {
public:
    explicit FileHandle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~FileHandle() { if (Valid()) CloseHandle(m_h); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool Valid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    HANDLE Get() const { return m_h; }
    void Reset(HANDLE h)
    {
        if (Valid()) CloseHandle(m_h);
        m_h = h;
    }

private:
    HANDLE m_h;
};

}  // namespace searchkit
