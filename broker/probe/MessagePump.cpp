/*
 * Runs a message loop for a fixed time, so COM calls arriving as window messages are served.
 */
#include "MessagePump.h"

void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Unsigned subtraction keeps elapsed correct across a tick-count wrap.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) return;
        // Sleeps until input arrives or the remaining time ends, then drains the queue again.
        MsgWaitForMultipleObjectsEx(0, nullptr, ms - elapsed, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}
