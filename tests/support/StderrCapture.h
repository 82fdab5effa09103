// Test support: standard error goes to a file while a test runs, so that lines the code under
// test writes there (message boxes of unattended runs, log lines) can be read back.
#pragma once
#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <string>

class StderrCapture {
public:
    explicit StderrCapture(const std::string& path) : path_(path) {
        fflush(stderr);
        saved_ = _dup(2);
        int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
        _dup2(fd, 2);
        _close(fd);
    }
    ~StderrCapture() { Stop(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Gives standard error back and returns what was written meanwhile.
    std::string Stop() {
        if (saved_ >= 0) {
            fflush(stderr);
            _dup2(saved_, 2);
            _close(saved_);
            saved_ = -1;
        }
        std::string text;
        if (FILE* f = fopen(path_.c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
            fclose(f);
        }
        return text;
    }

private:
    std::string path_;
    int saved_ = -1;
};
