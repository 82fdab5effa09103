// Small owners of Windows handles: each releases its handle in its destructor.
#pragma once
#include <windows.h>
#include <utility>

namespace viewer {

// A kernel handle whose invalid value is Invalid (null or INVALID_HANDLE_VALUE).
template <HANDLE (*Invalid)()>
class BasicHandle {
public:
    BasicHandle() : h_(Invalid()) {}
    explicit BasicHandle(HANDLE h) : h_(h) {}
    ~BasicHandle() { reset(); }
    BasicHandle(const BasicHandle&) = delete;
    BasicHandle& operator=(const BasicHandle&) = delete;
    BasicHandle(BasicHandle&& o) noexcept : h_(std::exchange(o.h_, Invalid())) {}
    BasicHandle& operator=(BasicHandle&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, Invalid()); }
        return *this;
    }
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != Invalid() && h_ != nullptr; }
    void reset(HANDLE h = Invalid()) {
        if (valid()) CloseHandle(h_);
        h_ = h;
    }
private:
    HANDLE h_;
};

inline HANDLE NullHandleValue() { return nullptr; }
inline HANDLE InvalidHandleValue() { return INVALID_HANDLE_VALUE; }
using FileHandle = BasicHandle<InvalidHandleValue>;   // CreateFile
using KernelHandle = BasicHandle<NullHandleValue>;    // mutexes, processes, threads

// An open registry key.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() { reset(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    RegKey(RegKey&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    HKEY get() const { return h_; }
    bool valid() const { return h_ != nullptr; }
    HKEY* receive() { reset(); return &h_; }
    void reset() {
        if (h_) RegCloseKey(h_);
        h_ = nullptr;
    }
    // Opens (create: creates) parent\path; false when that fails.
    bool Open(HKEY parent, const char* path, REGSAM access) {
        return RegOpenKeyExA(parent, path, 0, access, receive()) == ERROR_SUCCESS;
    }
    bool Create(HKEY parent, const char* path, REGSAM access = KEY_READ | KEY_WRITE) {
        return RegCreateKeyExA(parent, path, 0, nullptr, 0, access, nullptr, receive(), nullptr) ==
               ERROR_SUCCESS;
    }
private:
    HKEY h_ = nullptr;
};

} // namespace viewer
