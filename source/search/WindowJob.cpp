#include "WindowJob.h"
#include <new>
#include <system_error>

bool CWindowJob::Start(HWND hWnd, UINT message, std::function<void()> work) {
    if (m_bRunning) return false;
    if (m_thread.joinable()) m_thread.join();   // a stopped job's thread, long done
    m_bStop = false;
    m_bNoMemory = false;
    m_bRunning = true;
    const WPARAM job = ++m_nJob;
    auto run = [this, hWnd, message, job, work = std::move(work)] {
        Run(work);
        // A stopped job's window no longer waits for it (and may be gone).
        if (!m_bStop) ::PostMessageA(hWnd, message, job, 0);
    };
    try {
        m_thread = std::thread(run);
    } catch (const std::system_error&) {
        run();
    }
    return true;
}

void CWindowJob::Run(const std::function<void()>& work) {
    try {
        work();
    } catch (const Stopped&) {
    } catch (const std::bad_alloc&) {
        m_bNoMemory = true;
    }
}

bool CWindowJob::End(WPARAM wParam) {
    if (!m_bRunning || wParam != m_nJob) return false;
    if (m_thread.joinable()) m_thread.join();   // it has posted its last word
    m_bRunning = false;
    return true;
}

void CWindowJob::Stop() {
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
    m_bRunning = false;
}

void CWindowJob::Check() const {
    if (m_bStop.load(std::memory_order_relaxed)) throw Stopped();
}
