// Test support: the processor time this process has used, for checks that a piece of work is
// done in linear time or at once, whatever else a busy machine runs meanwhile.
#pragma once
#include <windows.h>

namespace testtime {

// Milliseconds of processor time (user and kernel) of all threads of this process so far.
inline ULONGLONG ProcessorMilliseconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto ms = [](const FILETIME& t) { return ((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000; };
    return ms(kernel) + ms(user);
}

}  // namespace testtime
