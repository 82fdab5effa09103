// Runs build/bin/setupcall.exe in a process of its own and reads back what each call printed.
#pragma once
#include <string>
#include <vector>

struct SetupCallResult {
    long result = 0;
    long number = 0;
    std::vector<unsigned char> buffer;
};

struct SetupCallRun {
    unsigned long exitCode = 0;
    std::string out;
    std::string err;                        // the message boxes, one "message ID: TEXT" line each
    std::vector<SetupCallResult> calls;     // parsed from out, in call order
    std::vector<std::string> messages() const;   // the TEXT of each message line
};

// The Windows path of the folder that holds the programs and libraries (build\bin).
std::string BinFolder();
// Runs setupcall.exe with the arguments (each quoted for the command line) and waits for it.
SetupCallRun RunSetupCall(const std::vector<std::string>& args, const char* workFolder = nullptr);
