// Starts a program and waits, without a time limit, until it ends.
#pragma once
#include <windows.h>

// The command line is the program, then one blank and the arguments when there are any. The
// process inherits no handles and starts in lpszFolder (the caller's current folder when null).
// True when the process was created and has ended; its exit code is not looked at.
bool RunProcessAndWait(const char* lpszProgram, const char* lpszArguments, const char* lpszFolder,
                       DWORD dwCreationFlags);
