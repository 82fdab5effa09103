// setupcall.exe DLL EXPORT [--num N] [--text TEXT] [--buf SIZE] [--then EXPORT [--num N] [--text TEXT]]...
//
// Loads DLL and calls EXPORT the way the set-up script's engine calls library functions:
// prefscan's init with TEXT as its one argument, any other export with a null window, a pointer
// to the number N (0 when not given) and a buffer of SIZE bytes (512 when not given) filled with
// 0xCC that holds TEXT and its terminator at its start when TEXT is given. After each call it
// prints "return=R num=N" on one line and the whole buffer in lower-case hex on the next. Each
// --then repeats a call in the same process. Message boxes print on standard error.
#include <windows.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ScriptFunction = LONG(__cdecl*)(HWND, LONG*, char*);
using InitFunction = LONG(__cdecl*)(char*);

const char kMessagesToStderr[] = "TESSARIN_MESSAGES_TO_STDERR";

struct Call {
    std::string exportName;
    LONG number = 0;
    bool hasText = false;
    std::string text;
};

int usage() {
    fputs("usage: setupcall DLL EXPORT [--num N] [--text TEXT] [--buf SIZE]"
          " [--then EXPORT [--num N] [--text TEXT]]...\n",
          stderr);
    return 2;
}

bool parseLong(const char* s, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(s, &end, 0);
    if (errno || end == s || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

void printResult(LONG result, LONG number, const std::vector<char>& buffer) {
    printf("return=%ld num=%ld\n", static_cast<long>(result), static_cast<long>(number));
    std::string hex;
    hex.reserve(buffer.size() * 2);
    static const char digits[] = "0123456789abcdef";
    for (char c : buffer) {
        unsigned char b = static_cast<unsigned char>(c);
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    printf("%s\n", hex.c_str());
    fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const char* dllName = argv[1];
    size_t bufferSize = 512;
    std::vector<Call> calls(1);
    calls[0].exportName = argv[2];
    for (int i = 3; i < argc; ++i) {
        std::string opt = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        long long n = 0;
        if (opt == "--num") {
            if (!parseLong(value, -2147483648LL, 4294967295LL, n)) return usage();
            calls.back().number = static_cast<LONG>(static_cast<DWORD>(n));
        } else if (opt == "--text") {
            calls.back().hasText = true;
            calls.back().text = value;
        } else if (opt == "--buf" && calls.size() == 1) {
            if (!parseLong(value, 1, 16 * 1024 * 1024, n)) return usage();
            bufferSize = static_cast<size_t>(n);
        } else if (opt == "--then") {
            calls.emplace_back();
            calls.back().exportName = value;
        } else {
            return usage();
        }
    }
    for (const Call& c : calls)
        if (c.hasText && c.text.size() + 1 > bufferSize) {
            fputs("setupcall: the text does not fit into the buffer\n", stderr);
            return 2;
        }

    // Every module of this process prints its message boxes instead of showing them.
    SetEnvironmentVariableA(kMessagesToStderr, "1");
    _putenv((std::string(kMessagesToStderr) + "=1").c_str());

    HMODULE hDll = LoadLibraryA(dllName);
    if (!hDll) {
        fprintf(stderr, "setupcall: cannot load %s (error %lu)\n", dllName, GetLastError());
        return 3;
    }
    int status = 0;
    for (const Call& c : calls) {
        FARPROC proc = GetProcAddress(hDll, c.exportName.c_str());
        if (!proc) {
            fprintf(stderr, "setupcall: %s has no export %s\n", dllName, c.exportName.c_str());
            status = 3;
            break;
        }
        std::vector<char> buffer(bufferSize, static_cast<char>(0xCC));
        if (c.hasText) memcpy(buffer.data(), c.text.c_str(), c.text.size() + 1);
        LONG number = c.number;
        LONG result;
        if (c.exportName == "init") {
            std::vector<char> folder(c.text.begin(), c.text.end());
            folder.push_back('\0');
            result = reinterpret_cast<InitFunction>(reinterpret_cast<void*>(proc))(folder.data());
        } else {
            result = reinterpret_cast<ScriptFunction>(reinterpret_cast<void*>(proc))(nullptr, &number, buffer.data());
        }
        printResult(result, number, buffer);
    }
    FreeLibrary(hDll);
    return status;
}
