// The memory of one evaluation's many small lists (the hits and spans of each document): carved
// from large blocks, small pieces kept on free lists by size for reuse, everything returned when
// the arena goes. Large pieces come from the heap directly and go back to it when freed (every
// list of the arena is freed before the arena). For one thread.
#pragma once
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace searchkit {

class Arena : public std::pmr::memory_resource {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

private:
    static constexpr size_t kGrain = 16;
    static constexpr size_t kSmall = 4096;             // larger pieces come from the heap
    static constexpr size_t kBlock = 32 * 1024;  // small enough for the heap to hand out quickly

    void* do_allocate(size_t bytes, size_t alignment) override
    {
        if (bytes > kSmall || alignment > kGrain) return ::operator new(bytes);
        const size_t size = (bytes + kGrain - 1) / kGrain * kGrain;
        Free*& list = m_free[size / kGrain];
        if (list) {
            Free* p = list;
            list = p->next;
            return p;
        }
        if (m_left < size) {
            if (!m_next) {
                // The first block is part of the arena: a small evaluation takes nothing from the heap.
                m_next = m_first;
                m_left = sizeof m_first;
            } else {
                m_blocks.emplace_back(new char[kBlock]);
                m_next = m_blocks.back().get();
                m_left = kBlock;
            }
        }
        void* p = m_next;
        m_next += size;
        m_left -= size;
        return p;
    }

    void do_deallocate(void* p, size_t bytes, size_t alignment) override
    {
        if (bytes > kSmall || alignment > kGrain) {
            ::operator delete(p);
            return;
        }
        Free* f = static_cast<Free*>(p);
        Free*& list = m_free[(bytes + kGrain - 1) / kGrain];
        f->next = list;
        list = f;
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    struct Free {
        Free* next;
    };
    Free* m_free[kSmall / kGrain + 1] = {};
    alignas(kGrain) char m_first[16 * 1024];
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    size_t m_left = 0;
};

}  // namespace searchkit
