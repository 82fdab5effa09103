// A whole file mapped read-only into memory; unmapped and closed in the destructor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "FileHandle.h"

namespace searchkit {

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

private:
    FileHandle m_file;
    FileHandle m_mapping{nullptr};
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace searchkit
