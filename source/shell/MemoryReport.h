// The program's one report of an allocation that failed: message 5040 with the exception's own
// text (at most 288 characters), the source file's name and the line.
#pragma once
#include "framework.h"
#include <exception>

void ReportNoMemory(const char* lpszExceptionText, const char* lpszSourceFile, int nLine);
// The same for an exception caught as std::bad_alloc or as the framework's memory exception.
void ReportNoMemory(const std::exception& e, const char* lpszSourceFile, int nLine);
void ReportNoMemory(CException* e, const char* lpszSourceFile, int nLine);
