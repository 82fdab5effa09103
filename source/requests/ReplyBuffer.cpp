/*
 * Keeps a reply body in reserved virtual memory that is committed as needed. Reserve must come
 * before CommitTo, and Release, which Reserve and the destructor also call, frees the whole
 * reservation.
 */
#include "ReplyBuffer.h"
#include <windows.h>

bool ReplyBuffer::Reserve(size_t nLength) {
    Release();
    // The reservation adds one byte, which would wrap this length to 0.
    if (nLength == static_cast<size_t>(-1)) return false;
    m_pBase = static_cast<char*>(VirtualAlloc(nullptr, nLength + 1, MEM_RESERVE, PAGE_NOACCESS));
    if (!m_pBase) return false;
    m_nReserved = nLength + 1;
    return true;
}

bool ReplyBuffer::CommitTo(size_t nEnd) {
    if (!m_pBase || nEnd > m_nReserved) return false;
    if (nEnd <= m_nCommitted) return true;
    // Only the part beyond what is already committed is committed.
    if (!VirtualAlloc(m_pBase + m_nCommitted, nEnd - m_nCommitted, MEM_COMMIT, PAGE_READWRITE)) return false;
    // Commitment is by pages: everything up to the end of the last page touched is usable.
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize;
    // With 4096-byte pages, CommitTo(5000) records 8192, capped at the reserved size.
    size_t end = (nEnd + page - 1) / page * page;
    m_nCommitted = end < m_nReserved ? end : m_nReserved;
    return true;
}

void ReplyBuffer::Release() {
    if (m_pBase) VirtualFree(m_pBase, 0, MEM_RELEASE);
    m_pBase = nullptr;
    m_nReserved = m_nCommitted = 0;
}
