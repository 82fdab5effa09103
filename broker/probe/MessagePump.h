// Dispatches this thread's messages (incoming COM calls among them) for a given time.
#pragma once
#include <windows.h>

void PumpFor(DWORD ms);
