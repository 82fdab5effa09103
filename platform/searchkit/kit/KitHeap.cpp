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

void* Allocate(std::size_t n)
{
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

void operator delete(void* p, std::size_t) noexcept
{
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
