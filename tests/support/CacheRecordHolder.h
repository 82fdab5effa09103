// Another program holding a cache folder's record of copies, for tests of the program's shell: a
// thread of its own takes the record's lock (CacheCopies.h) and keeps it until it lets go.
#pragma once
#include "CacheCopies.h"   // the framework, winsock2.h before windows.h
#include <atomic>
#include <string>
#include <thread>

class CacheRecordHolder {
public:
    // Returns once the lock is held (or could not be had: Holds() tells).
    explicit CacheRecordHolder(const std::string& cacheFolder)
        : m_taken(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_release(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        m_thread = std::thread([this, cacheFolder] {
            CacheRecordLock lock(cacheFolder.c_str());
            m_holds = lock.Held();
            SetEvent(m_taken);
            if (m_holds) WaitForSingleObject(m_release, INFINITE);
        });
        WaitForSingleObject(m_taken, 30000);
    }
    ~CacheRecordHolder() {
        LetGo();
        CloseHandle(m_taken);
        CloseHandle(m_release);
    }
    CacheRecordHolder(const CacheRecordHolder&) = delete;
    CacheRecordHolder& operator=(const CacheRecordHolder&) = delete;

    bool Holds() const { return m_holds; }
    void LetGo() {
        SetEvent(m_release);
        if (m_thread.joinable()) m_thread.join();
    }

private:
    HANDLE m_taken, m_release;
    std::atomic<bool> m_holds{false};
    std::thread m_thread;
};
