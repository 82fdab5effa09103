// One file opened at given offsets; closed in the destructor.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "FileHandle.h"

namespace dbase {

// How a file is opened.
enum class OpenMode {
    Existing,   // a file that is there, for reading and writing
    Reading,    // a file that is there, for reading only
    New,        // made anew (a file of the folder's own there is emptied); a link there is refused
    Replacing,  // made anew in place of whatever holds the name, a link too (never followed): for
                // the names this library alone uses (its temporary files, its index)
};

class DiskFile {
public:
    // False when the file cannot be opened; *missing tells whether it does not exist.
    bool Open(const std::string& path, OpenMode mode, bool* missing = nullptr);
    void Close()
    {
        m_file.Reset(INVALID_HANDLE_VALUE);
        m_locked = false;   // closing the handle ends its lock
    }
    bool IsOpen() const { return m_file.Valid(); }

    bool ReadAt(uint64_t offset, void* buffer, size_t size);   // false unless all bytes came
    // False unless all bytes were written (a short write is a failure).
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    // The bytes written so far are on the disc.
    bool FlushToDisc();
    bool Size(uint64_t* size) const;
    bool Truncate(uint64_t size);
    // An exclusive lock of a range beyond any data, so that reading and writing through this
    // handle go on while other handles are kept out.
    bool Lock(int attempts);
    void Unlock();

private:
    searchkit::FileHandle m_file;
    bool m_locked = false;
};

// Every file this library makes, changes, moves or deletes is the folder's own: a link (which
// under Wine looks like a plain file and leads to its target, or leads to a file not there yet)
// is neither written, moved nor deleted through.

// Deletes the file, unless the name is a link (whose deletion under Wine deletes its target);
// true when nothing is left there.
bool DeleteOwnFile(const std::string& path);
// Deletes the file of the library's own name when one is there: a link holding the name is
// replaced by a file of the library's own, which then goes, so the link's target stays as it is.
void ClearOwnName(const std::string& path);

bool FileExists(const std::string& path);
// Whether the file at path is the folder's own (neither a link nor a folder).
bool IsOwnFile(const std::string& path);
// The path with its extension (after the last dot of the last name) replaced by ext (".dbt").
std::string WithExtension(const std::string& path, const char* ext);
// Makes path (whatever held the name, as OpenMode::Replacing) with the bytes, flushed to the
// disc; nothing is left there when that fails.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);
// Moves the folder's own file from over to in one step (a link at `to` is replaced, never
// followed; a link at `from` is not moved).
bool MoveReplacing(const std::string& from, const std::string& to);
// Writes the bytes to path + ".tmp" in the same folder, flushes it and moves it over path, so
// that path holds either its old bytes or the new ones at every moment.
bool ReplaceFile(const std::string& path, const void* data, size_t size);

// Faults for tests, taken from the process's environment when a context is initialised:
// TESS_DBASE_WRITE_LIMIT=N lets the files grow by N more bytes from then on (each context
// initialised starts the count again), then writes fail as on a full disc (the write that
// crosses the limit is short); TESS_DBASE_STOP_AT=NAME ends the process at the step of that
// name, as a kill would; TESS_DBASE_FAIL_AFTER=N lets N changes to files be made (each write,
// file made, moved, cut or deleted), counted from the first context initialised with that value,
// and fails every one after, so that the files stay as a process ended right after the Nth leaves
// them; the changes counted are published as TESS_DBASE_CHANGES.
void ReadTestFaults();
void TestStep(const char* name);
// Whether a change to a file may be made (TESS_DBASE_FAIL_AFTER); when not, the last error says
// so. FileChanged counts one that was made.
bool MayChange();
void FileChanged();

}  // namespace dbase
