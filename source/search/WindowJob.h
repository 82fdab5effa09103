// CWindowJob: one piece of a window's work (a long list read or sorted) done on a thread of its
// own, so that the window goes on answering meanwhile. The window hears of the end by a message
// posted to it and takes the results there, on its own thread; until then it leaves alone what
// the work reads and writes. One job at a time.
#pragma once
#include "framework.h"
#include <atomic>
#include <functional>
#include <thread>

class CWindowJob {
public:
    CWindowJob() = default;
    // Tells a running job to stop and waits for its end.
    ~CWindowJob() { Stop(); }
    CWindowJob(const CWindowJob&) = delete;
    CWindowJob& operator=(const CWindowJob&) = delete;

    // Does work on a thread of its own; then posts message to hWnd with the job's number as
    // wParam (End takes it). Where no thread can be had the work is done here, before this
    // returns, and the message comes all the same. False, and nothing done, while a job runs.
    bool Start(HWND hWnd, UINT message, std::function<void()> work);
    // From Start until the job's end is taken (End) or it is stopped.
    bool IsRunning() const { return m_bRunning; }
    // On the message: whether it tells the end of the running job (a message of a job stopped
    // before is not), which has then done all it will do; its results may be taken now.
    bool End(WPARAM wParam);
    // Tells the work to stop (Check throws from then on) and waits for the thread's end; no
    // message of this job is taken any more.
    void Stop();

    // For the work, now and then: ends it early (by an exception the job catches) once it has
    // been told to stop.
    void Check() const;
    // Whether the last job ended for want of memory (its work threw std::bad_alloc).
    bool RanOutOfMemory() const { return m_bNoMemory; }

private:
    struct Stopped {};
    void Run(const std::function<void()>& work);

    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    bool m_bRunning = false;
    bool m_bNoMemory = false;
    WPARAM m_nJob = 0;
};
