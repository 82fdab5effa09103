/*
 * Keeps a memo file as 512-byte blocks behind a header block whose first four bytes hold the next
 * free block number. Read gathers block after block until the end mark. Append writes the padded
 * text at the next free block and only then updates the header, so a stop between the two steps
 * leaves the new blocks unused and the next append writes over them.
 */
#include "MemoFile.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "../include/dbase.h"

namespace dbase {

namespace {
const uint8_t kEndMark = 0x1A;
const uint8_t kMemoVersion = 0x03;

std::vector<uint8_t> HeaderBlock(uint32_t next)
{
    std::vector<uint8_t> b(kMemoBlockSize, 0);
    // The next free block number is stored little-endian in bytes 0 to 3.
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(next >> (8 * i));
    b[16] = kMemoVersion;
    return b;
}
}  // namespace

std::string StorableMemo(const std::string& text)
{
    // Text after the first 0x1A would be lost on reading anyway, since Read stops at that byte.
    size_t end = text.find(char(kEndMark));
    return end == std::string::npos ? text : text.substr(0, end);
}

int MemoFile::Open(const std::string& path, OpenMode mode)
{
    if (!m_file.Open(path, mode)) return DbErrOpen;
    uint8_t head[4];
    if (!m_file.ReadAt(0, head, sizeof head)) return DbErrDamaged;
    m_nextBlock = uint32_t(head[0]) | (uint32_t(head[1]) << 8) | (uint32_t(head[2]) << 16) |
                  (uint32_t(head[3]) << 24);
    // Blocks at or after the next free one are a memo whose append did not finish (a full disc,
    // a kill): unused, the next append writes over them.
    if (m_nextBlock < 1) return DbErrDamaged;
    return DbSuccess;
}

int MemoFile::Create(const std::string& path, OpenMode mode)
{
    if (!m_file.Open(path, mode)) return DbErrCreate;
    m_nextBlock = 1;
    std::vector<uint8_t> head = HeaderBlock(m_nextBlock);
    return m_file.WriteAt(0, head.data(), head.size()) ? DbSuccess : DbErrWrite;
}

int MemoFile::Read(uint32_t block, std::string* text)
{
    text->clear();
    uint64_t size = 0;
    // Block 0 is the header, and blocks from m_nextBlock on hold no finished memo.
    if (block < 1 || block >= m_nextBlock || !m_file.Size(&size)) return DbErrDamaged;
    uint64_t offset = uint64_t(block) * kMemoBlockSize;
    std::vector<char> buf(kMemoBlockSize);
    while (offset < size) {
        size_t n = size_t(std::min<uint64_t>(kMemoBlockSize, size - offset));
        if (!m_file.ReadAt(offset, buf.data(), n)) return DbErrRead;
        const void* end = memchr(buf.data(), kEndMark, n);
        if (end) {
            text->append(buf.data(), static_cast<const char*>(end) - buf.data());
            return DbSuccess;
        }
        text->append(buf.data(), n);
        offset += n;
    }
    // Reaching the end of the file without an end mark drops the partial text.
    text->clear();
    return DbErrDamaged;
}

int MemoFile::Append(const std::string& text, uint32_t* block)
{
    std::string stored = StorableMemo(text);
    stored += char(kEndMark);
    stored += char(kEndMark);
    // Example: 1020 bytes plus the two marks make 1022, which rounds up to 2 blocks and is padded
    // with zeros to 1024.
    uint32_t blocks = uint32_t((stored.size() + kMemoBlockSize - 1) / kMemoBlockSize);
    stored.resize(size_t(blocks) * kMemoBlockSize, '\0');
    uint64_t offset = uint64_t(m_nextBlock) * kMemoBlockSize;
    uint64_t before = 0;
    if (!m_file.Size(&before)) return DbErrWrite;
    if (!m_file.WriteAt(offset, stored.data(), stored.size())) {
        // Cutting at the smaller of the write offset and the old size removes only bytes past the
        // old end, never earlier memos.
        m_file.Truncate(std::min(offset, before));   // what was written is no memo
        return DbErrWrite;
    }
    *block = m_nextBlock;
    m_nextBlock += blocks;
    std::vector<uint8_t> head = HeaderBlock(m_nextBlock);
    return m_file.WriteAt(0, head.data(), 4) ? DbSuccess : DbErrWrite;
}

}  // namespace dbase
