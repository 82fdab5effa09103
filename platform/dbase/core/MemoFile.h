// The dBASE III memo file: 512-byte blocks; block 0 holds the number of the next free block
// (and the version byte 0x03 at 16); a memo starts at a block boundary and ends with the bytes
// 0x1A 0x1A. Memos are only ever added at the end; compressing writes a new file.
#pragma once
#include <cstdint>
#include <string>
#include "DiskFile.h"

namespace dbase {

const uint32_t kMemoBlockSize = 512;

class MemoFile {
public:
    // 0 or a library status (DbErrOpen, DbErrCreate, DbErrDamaged). The mode of the file:
    // OpenMode::Existing or Reading for Open, New or Replacing for Create.
    int Open(const std::string& path, OpenMode mode = OpenMode::Existing);
    int Create(const std::string& path, OpenMode mode = OpenMode::New);
    void Close() { m_file.Close(); }
    bool FlushToDisc() { return m_file.FlushToDisc(); }

    // The memo that starts at block; DbErrDamaged for a block outside the file or a memo
    // without its end mark.
    int Read(uint32_t block, std::string* text);
    // Adds the text (up to its first 0x1A byte) at the end; its first block in *block.
    int Append(const std::string& text, uint32_t* block);

private:
    DiskFile m_file;
    uint32_t m_nextBlock = 1;
};

// The memo text as stored: cut at its first 0x1A byte.
std::string StorableMemo(const std::string& text);

}  // namespace dbase
