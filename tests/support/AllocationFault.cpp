/*
 * Replaces the program's global new and delete with malloc and free. It counts the allocations
 * made by the thread Watch named and throws std::bad_alloc at the failAt-th: Watch(3) fails the
 * third, and the fourth succeeds. Only watchedThread is atomic, since every thread reads it.
 */
#include "AllocationFault.h"
#include <windows.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<DWORD> watchedThread{0};
long seen = 0;
long failAt = 0;
} // namespace

namespace allocfault {

void Watch(long nFailAt) {
    seen = 0;
    failAt = nFailAt;
    watchedThread = ::GetCurrentThreadId();
}

long Stop() {
    watchedThread = 0;
    return seen;
}

} // namespace allocfault

void* operator new(std::size_t size) {
    if (watchedThread != 0 && watchedThread == ::GetCurrentThreadId() && ++seen == failAt) throw std::bad_alloc();
    // A zero size still gets a distinct non-null block.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        // The nothrow and array forms route through the scalar new, so they are counted too; the
        // nothrow ones turn the failure into nullptr.
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
