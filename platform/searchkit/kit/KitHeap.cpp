// The kit's C++ objects live in a heap of their own whose first megabytes stay committed: a
// search's result lists take hundreds of kilobytes and give them back at its end, and the
// process heap under Wine hands such space back to the system each time and takes it again
// (page by page) at the next search. Everything the kit allocates it also frees.
#include <windows.h>
#include <cstddef>
#include <new>

namespace {

const SIZE_T kCommitted = 4 * 1024 * 1024;

HANDLE KitHeap()
{
    static const HANDLE heap = [] {
        HANDLE h = HeapCreate(0, kCommitted, 0);
        return h ? h : GetProcessHeap();
    }();
    return heap;
}

// A block this large is mapped for itself by the heap and handed back to the system when freed,
// so that the next request's block of the same size is taken again page by page. The last few
// such blocks freed are kept for the next ones instead (a request's hit list, its result list);
// to keep a block the ones kept longest make room.
const std::size_t kLargeBlock = 256 * 1024;
const std::size_t kKeptBlocks = 4;
const std::size_t kKeptBytes = 16 * 1024 * 1024;

class KeptBlocks {
public:
    // A kept block of at least n bytes and not much more, or null.
    void* Take(std::size_t n)
    {
        AcquireSRWLockExclusive(&m_lock);
        void* p = nullptr;
        for (std::size_t i = 0; i < m_count && !p; ++i)
            if (m_sizes[i] >= n && m_sizes[i] / 2 <= n) {
                p = m_blocks[i];
                Remove(i);
            }
        ReleaseSRWLockExclusive(&m_lock);
        return p;
    }
    // Keeps the block of n bytes, giving up the oldest ones for room; false when the caller is to
    // free it. The blocks given up are handed back to the heap.
    bool Keep(void* p, std::size_t n, HANDLE heap)
    {
        if (n > kKeptBytes) return false;
        void* given[kKeptBlocks];
        std::size_t givenCount = 0;
        AcquireSRWLockExclusive(&m_lock);
        while (m_count == kKeptBlocks || m_bytes + n > kKeptBytes) {
            given[givenCount++] = m_blocks[0];
            Remove(0);
        }
        m_blocks[m_count] = p;
        m_sizes[m_count] = n;
        ++m_count;
        m_bytes += n;
        ReleaseSRWLockExclusive(&m_lock);
        for (std::size_t i = 0; i < givenCount; ++i) HeapFree(heap, 0, given[i]);
        return true;
    }

private:
    // Removes entry i, keeping the others oldest first.
    void Remove(std::size_t i)
    {
        m_bytes -= m_sizes[i];
        for (std::size_t j = i + 1; j < m_count; ++j) {
            m_blocks[j - 1] = m_blocks[j];
            m_sizes[j - 1] = m_sizes[j];
        }
        --m_count;
    }

    SRWLOCK m_lock = SRWLOCK_INIT;
    void* m_blocks[kKeptBlocks] = {};  // oldest first
    std::size_t m_sizes[kKeptBlocks] = {};
    std::size_t m_count = 0, m_bytes = 0;
};

KeptBlocks& Kept()
{
    static KeptBlocks kept;
    return kept;
}

void* Allocate(std::size_t n)
{
    if (n >= kLargeBlock)
        if (void* p = Kept().Take(n)) return p;
    return HeapAlloc(KitHeap(), 0, n ? n : 1);
}

}  // namespace

void* operator new(std::size_t n)
{
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t n)
{
    return operator new(n);
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return Allocate(n);
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return Allocate(n);
}

void operator delete(void* p) noexcept
{
    if (p) HeapFree(KitHeap(), 0, p);
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

void operator delete(void* p, std::size_t n) noexcept
{
    // Only a delete that tells the size can keep a large block: the size a block really has is
    // asked of the heap, as a kept block may be larger than the one it was taken for.
    if (p && n >= kLargeBlock) {
        const SIZE_T size = HeapSize(KitHeap(), 0, p);
        if (size != SIZE_T(-1) && Kept().Keep(p, size, KitHeap())) return;
    }
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}
