// A whole file mapped read-only into memory; unmapped and closed in the destructor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "FileHandle.h"

namespace searchkit {

// What tells one version of a file from another without opening it: its size and times.
struct FileStamp {
    uint64_t size = 0;
    uint64_t written = 0;
    uint64_t created = 0;
    bool operator==(const FileStamp& o) const { return size == o.size && written == o.written && created == o.created; }
};

// The stamp of the file at the path as it is now; false when it cannot be read.
bool StampOfPath(const std::string& path, FileStamp* stamp);

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // false when the file cannot be opened; *missing tells whether it does not exist.
    bool Open(const std::string& path, bool* missing);
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // The stamp of the file that was opened.
    const FileStamp& Stamp() const { return m_stamp; }

private:
    FileHandle m_file;
    FileHandle m_mapping{nullptr};
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    FileStamp m_stamp;
};

}  // namespace searchkit
