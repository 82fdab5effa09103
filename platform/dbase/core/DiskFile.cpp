/*
 * Wraps Win32 handles for reading and writing at given offsets and for locking, and provides
 * helpers that make, move, replace and delete files. Every such change first asks MayChange and
 * then reports itself to FileChanged, so the environment-driven test limits apply to each one.
 * ReadTestFaults loads those limits into process-wide globals shared by every DiskFile, and
 * TestStep ends the process at a named step. ReplaceFile chains WriteWholeFile and MoveReplacing,
 * so a path's bytes are switched by a single move.
 */
#include "DiskFile.h"
#include <algorithm>
#include <cstdlib>
#include "finalpath.h"

namespace dbase {

namespace {
const int64_t kNoLimit = -1;
int64_t g_writeBudget = kNoLimit;   // bytes the files may still grow by
std::string g_stopAt;
// Kept so that a repeated ReadTestFaults with the same value goes on counting instead of starting
// over.
std::string g_failAfterText;        // the value of TESS_DBASE_FAIL_AFTER the count started with
int64_t g_failAfter = kNoLimit;     // the change after which every change fails
int64_t g_changes = 0;              // changes to files counted since
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

const DWORD kLockOffsetHigh = 0x7fffffff;   // far beyond any record
// The milliseconds Sleep waits between non-blocking lock attempts.
const DWORD kRetryPause = 50;

// Gives ReadFile and WriteFile their 64-bit position as low and high words, so the handle's file
// pointer is never used or moved.
OVERLAPPED At(uint64_t offset)
{
    OVERLAPPED o = {};
    o.Offset = DWORD(offset);
    o.OffsetHigh = DWORD(offset >> 32);
    return o;
}
}  // namespace

bool DiskFile::Open(const std::string& path, OpenMode mode, bool* missing)
{
    Close();
    const DWORD access = mode == OpenMode::Reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE h = INVALID_HANDLE_VALUE;
    switch (mode) {
    case OpenMode::Existing:
    case OpenMode::Reading:
        h = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        break;
    case OpenMode::New:
        if (!MayChange()) return false;
        h = OpenOwnFileAt(path, access, share, true);
        // A file that was there already starts empty, as a new one.
        if (h != INVALID_HANDLE_VALUE && !SetEndOfFile(h)) {
            CloseHandle(h);
            h = INVALID_HANDLE_VALUE;
        }
        if (h != INVALID_HANDLE_VALUE) FileChanged();
        break;
    case OpenMode::Replacing:
        if (!MayChange()) return false;
        h = MakeOwnFileAt(path, access, share);
        if (h != INVALID_HANDLE_VALUE) FileChanged();
        break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        if (missing) {
            DWORD e = GetLastError();
            *missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        }
        return false;
    }
    m_file.Reset(h);
    return true;
}

bool DiskFile::ReadAt(uint64_t offset, void* buffer, size_t size)
{
    OVERLAPPED o = At(offset);
    DWORD got = 0;
    if (!ReadFile(m_file.Get(), buffer, DWORD(size), &got, &o)) return false;
    return got == size;
}

bool DiskFile::WriteAt(uint64_t offset, const void* data, size_t size)
{
    if (!MayChange()) return false;
    size_t allowed = size;
    if (g_writeBudget != kNoLimit) {
        uint64_t end = 0;
        if (!Size(&end)) return false;
        uint64_t growth = offset + size > end ? offset + size - end : 0;
        // Example: budget 10, file end 100, 20 bytes at offset 95: the growth is 15, so 15 bytes
        // are allowed, the budget drops to 0, and the short write then fails with ERROR_DISK_FULL.
        if (growth > uint64_t(g_writeBudget)) allowed = size - size_t(growth - uint64_t(g_writeBudget));
        g_writeBudget -= int64_t(std::min<uint64_t>(growth, uint64_t(g_writeBudget)));
    }
    OVERLAPPED o = At(offset);
    DWORD put = 0;
    // When nothing is allowed, WriteFile is skipped and put stays 0, so the write fails below
    // without touching the file.
    const bool wrote = allowed == 0 || WriteFile(m_file.Get(), data, DWORD(allowed), &put, &o);
    // Taken at once because FileChanged may overwrite the last error before it is reported.
    const DWORD error = GetLastError();
    if (put > 0) FileChanged();
    if (!wrote) {
        SetLastError(error);
        return false;
    }
    if (allowed < size) SetLastError(ERROR_DISK_FULL);
    return put == size;
}

bool DiskFile::FlushToDisc()
{
    return FlushFileBuffers(m_file.Get()) != 0;
}

bool DiskFile::Size(uint64_t* size) const
{
    LARGE_INTEGER li;
    if (!GetFileSizeEx(m_file.Get(), &li)) return false;
    *size = uint64_t(li.QuadPart);
    return true;
}

bool DiskFile::Truncate(uint64_t size)
{
    LARGE_INTEGER li;
    li.QuadPart = LONGLONG(size);
    if (!MayChange()) return false;
    const bool cut = SetFilePointerEx(m_file.Get(), li, nullptr, FILE_BEGIN) && SetEndOfFile(m_file.Get());
    if (cut) FileChanged();
    return cut;
}

bool DiskFile::Lock(int attempts)
{
    if (m_locked) return true;
    // A negative count waits in one blocking call; otherwise each attempt returns at once, with a
    // pause between attempts but not after the last.
    for (int i = 0; attempts < 0 || i < attempts; ++i) {
        OVERLAPPED o = {};
        o.OffsetHigh = kLockOffsetHigh;
        DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (attempts < 0 ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
        if (LockFileEx(m_file.Get(), flags, 0, 1, 0, &o)) {
            m_locked = true;
            return true;
        }
        if (attempts < 0) return false;   // a waiting lock fails only on an error
        if (i + 1 < attempts) Sleep(kRetryPause);
    }
    return false;
}

void DiskFile::Unlock()
{
    if (!m_locked) return;
    OVERLAPPED o = {};
    o.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(m_file.Get(), 0, 1, 0, &o);
    m_locked = false;
}

bool DeleteOwnFile(const std::string& path)
{
    // A name that was not there counts as gone without being checked against the limit or counted
    // as a change.
    const bool there = FileExists(path);
    if (there && !MayChange()) return false;
    const bool gone = RemoveOwnFileAt(path) == OwnRemoval::Gone;
    if (there && gone) FileChanged();
    return gone;
}

void ClearOwnName(const std::string& path)
{
    if (IsOwnFile(path)) {
        DeleteOwnFile(path);
        return;
    }
    // Returns when nothing holds the name, neither a file nor a link to nothing.
    if (!FileExists(path) && !IsLinkToNothing(path)) return;
    if (!MayChange()) return;
    // Puts a file of its own at the name in place of the link and marks it delete-on-close, so
    // closing the handle removes it and the link's target is never touched.
    HANDLE h = MakeOwnFileAt(path, GENERIC_WRITE, 0);
    if (h == INVALID_HANDLE_VALUE) return;
    FileChanged();
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (MayChange() && SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition))
        FileChanged();
    CloseHandle(h);
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsOwnFile(const std::string& path)
{
    HANDLE h = OpenOwnFileAt(path, 0, kShareAll, false);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

std::string WithExtension(const std::string& path, const char* ext)
{
    // Only a dot after the last separator starts an extension: "a.b/t" becomes "a.b/t.dbt", and
    // "a/t.dbf" becomes "a/t.dbt".
    size_t slash = path.find_last_of("\\/");
    size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return path.substr(0, dot) + ext;
    return path + ext;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    DiskFile f;
    if (!f.Open(path, OpenMode::Replacing)) return false;
    if (!f.WriteAt(0, data, size) || !f.FlushToDisc()) {
        f.Close();
        DeleteOwnFile(path);
        return false;
    }
    return true;
}

bool MoveReplacing(const std::string& from, const std::string& to)
{
    if (!MayChange() || !MoveOwnFileAt(from, to)) return false;
    FileChanged();
    return true;
}

bool ReplaceFile(const std::string& path, const void* data, size_t size)
{
    // The temporary file sits beside the target so the move stays within one folder; a failed move
    // removes it and leaves path with its old bytes.
    std::string tmp = path + ".tmp";
    if (!WriteWholeFile(tmp, data, size)) return false;
    TestStep("replace-written");
    if (!MoveReplacing(tmp, path)) {
        DeleteOwnFile(tmp);
        return false;
    }
    TestStep("replace-moved");
    return true;
}

void ReadTestFaults()
{
    char value[64] = {};
    DWORD n = GetEnvironmentVariableA("TESS_DBASE_WRITE_LIMIT", value, sizeof value);
    // A value that is missing, too long for the buffer or negative means no limit; the budget
    // starts again at each call.
    g_writeBudget = n > 0 && n < sizeof value ? _strtoi64(value, nullptr, 10) : kNoLimit;
    if (g_writeBudget < 0) g_writeBudget = kNoLimit;
    n = GetEnvironmentVariableA("TESS_DBASE_STOP_AT", value, sizeof value);
    g_stopAt = n > 0 && n < sizeof value ? value : "";
    n = GetEnvironmentVariableA("TESS_DBASE_FAIL_AFTER", value, sizeof value);
    const std::string failAfter = n > 0 && n < sizeof value ? value : "";
    // The change count starts again only when the value differs from the last one read.
    if (failAfter != g_failAfterText) {
        g_failAfterText = failAfter;
        g_failAfter = failAfter.empty() ? kNoLimit : _strtoi64(failAfter.c_str(), nullptr, 10);
        g_changes = 0;
    }
}

void TestStep(const char* name)
{
    // Ends at once with exit code 3 and runs no cleanup, as a kill would.
    if (!g_stopAt.empty() && g_stopAt == name) TerminateProcess(GetCurrentProcess(), 3);
}

bool MayChange()
{
    // Example: with N = 2 the first two changes pass, and once g_changes reaches 2 every later one
    // is refused with ERROR_WRITE_FAULT.
    if (g_failAfter == kNoLimit || g_changes < g_failAfter) return true;
    SetLastError(ERROR_WRITE_FAULT);
    return false;
}

void FileChanged()
{
    if (g_failAfter == kNoLimit) return;
    ++g_changes;
    SetEnvironmentVariableA("TESS_DBASE_CHANGES", std::to_string(g_changes).c_str());
}

}  // namespace dbase
