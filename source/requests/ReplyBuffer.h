// ReplyBuffer: the body of one document-server reply, in one piece of address space reserved
// for the length the reply's header announces and committed as the bytes arrive, so that a
// reply costs the memory of the bytes actually sent, whatever it announced.
#pragma once
#include <cstddef>

class ReplyBuffer {
public:
    ReplyBuffer() = default;
    ~ReplyBuffer() { Release(); }
    ReplyBuffer(const ReplyBuffer&) = delete;
    ReplyBuffer& operator=(const ReplyBuffer&) = delete;

    // Reserves nLength bytes and a terminating zero; false when the address space is not there.
    bool Reserve(size_t nLength);
    // Makes the first nEnd bytes (at most the reserved ones) writable; committed bytes start as
    // zeros, so the terminator is in place once it is committed. False when memory is short.
    bool CommitTo(size_t nEnd);
    void Release();

    char* Data() const { return m_pBase; }
    size_t Reserved() const { return m_nReserved; }
    size_t Committed() const { return m_nCommitted; }

private:
    char* m_pBase = nullptr;
    size_t m_nReserved = 0;    // the length and its terminator
    size_t m_nCommitted = 0;   // whole pages from the start, at most Reserved rounded up
};
