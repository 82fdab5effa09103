#include "IndexCache.h"
#include <windows.h>
#include <algorithm>
#include <utility>
#include <vector>

namespace searchkit {

namespace {

const size_t kKept = 8;
const ULONGLONG kIdleMs = 2000;   // an index unused this long is let go

struct Entry {
    std::string folder;
    std::shared_ptr<IndexReader> index;
    ULONGLONG used = 0;
};

// The kept indexes, the most recently used last, under one lock for every thread of the process.
// While any is kept, a thread of the kit lets go of those left unused; it ends when none is left.
class Cache {
public:
    Cache() { InitializeSRWLock(&m_lock); }

    std::shared_ptr<IndexReader> Find(const std::string& folder, const FileStamp& now)
    {
        std::shared_ptr<IndexReader> found, changed;   // changed: released outside the lock
        AcquireSRWLockExclusive(&m_lock);
        auto it = Locate(folder);
        if (it != m_entries.end()) {
            if (it->index->Stamp() == now) {
                found = it->index;
                it->used = GetTickCount64();
                std::rotate(it, it + 1, m_entries.end());
            } else {
                changed = std::move(it->index);   // that file was replaced or changed
                m_entries.erase(it);
            }
        }
        ReleaseSRWLockExclusive(&m_lock);
        return found;
    }

    void Keep(const std::string& folder, const std::shared_ptr<IndexReader>& index)
    {
        std::vector<Entry> dropped;   // released outside the lock
        AcquireSRWLockExclusive(&m_lock);
        if (m_releasing || StartReleasing()) {
            auto it = Locate(folder);
            if (it != m_entries.end()) {
                dropped.push_back(std::move(*it));
                m_entries.erase(it);
            }
            if (m_entries.size() >= kKept) {
                dropped.push_back(std::move(m_entries.front()));
                m_entries.erase(m_entries.begin());
            }
            m_entries.push_back(Entry{folder, index, GetTickCount64()});
        }
        ReleaseSRWLockExclusive(&m_lock);
    }

private:
    std::vector<Entry>::iterator Locate(const std::string& folder)
    {
        return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.folder == folder; });
    }

    // Under the lock. The thread keeps the kit loaded (it never unloads, as its code runs there);
    // without the thread nothing is kept.
    bool StartReleasing()
    {
        HMODULE self = nullptr;
        if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                reinterpret_cast<LPCSTR>(&OpenCachedIndex), &self))
            return false;
        HANDLE thread = CreateThread(nullptr, 0, &Cache::Release, this, 0, nullptr);
        if (!thread) return false;
        CloseHandle(thread);
        m_releasing = true;
        return true;
    }

    static DWORD WINAPI Release(void* self)
    {
        Cache* cache = static_cast<Cache*>(self);
        for (bool more = true; more;) {
            Sleep(DWORD(kIdleMs / 4));
            more = cache->DropIdle();
        }
        return 0;
    }

    // Lets go of the indexes unused for kIdleMs; false (and the thread ends) when none is left.
    bool DropIdle()
    {
        std::vector<Entry> dropped;
        AcquireSRWLockExclusive(&m_lock);
        const ULONGLONG now = GetTickCount64();
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (now - it->used >= kIdleMs) {
                dropped.push_back(std::move(*it));
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        m_releasing = !m_entries.empty();
        const bool more = m_releasing;
        ReleaseSRWLockExclusive(&m_lock);
        return more;
    }

    SRWLOCK m_lock;
    std::vector<Entry> m_entries;
    bool m_releasing = false;   // the releasing thread runs
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

std::string IndexPath(const std::string& folder)
{
    return folder + "\\" + kIndexFileName;
}

// A folder as the cache names it: both separators are one ("C:\\lib/collect" is "C:\\lib\\collect").
std::string Key(const std::string& folder)
{
    std::string key = folder;
    for (char& c : key)
        if (c == '/') c = '\\';
    return key;
}

}  // namespace

std::shared_ptr<IndexReader> FindCachedIndex(const std::string& folder)
{
    FileStamp now;
    if (!StampOfPath(IndexPath(folder), &now)) return nullptr;
    return TheCache().Find(Key(folder), now);
}

std::shared_ptr<IndexReader> OpenCachedIndex(const std::string& folder, IndexReader::OpenResult* result)
{
    if (std::shared_ptr<IndexReader> kept = FindCachedIndex(folder)) {
        *result = IndexReader::Opened;
        return kept;
    }
    std::shared_ptr<IndexReader> index = IndexReader::Open(folder, result);
    if (index) TheCache().Keep(Key(folder), index);
    return index;
}

}  // namespace searchkit
