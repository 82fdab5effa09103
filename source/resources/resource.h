// Resource ids of the program and its language libraries. Numbers are fixed by the system.
#pragma once

#define IDS_ACROBAT_READER_EXE 503   // "AcroRd32.exe": the free reader's program file
