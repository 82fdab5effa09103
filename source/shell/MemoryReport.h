// The one report of an allocation failure: message 5040 with the exception's text (at most 288
// characters), the source file's name and the line where it happened.
#pragma once
#include "framework.h"

void ReportOutOfMemory(const char* lpszSource, int nLine);
