// One file opened for reading and writing at given offsets; closed in the destructor.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "FileHandle.h"

namespace dbase {

class DiskFile {
public:
    // Opens an existing file (create false) or makes a new one (create true; replaces an
    // existing one). False when it cannot; *missing tells whether the file does not exist.
    bool Open(const std::string& path, bool create, bool* missing = nullptr);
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

// Makes the file anew, or empties the one there, only when the name is the folder's own: a link
// there (which under Wine looks like a plain file and leads to its target, or leads to a file
// not there yet) is left alone. INVALID_HANDLE_VALUE when it cannot.
HANDLE CreateOwnFile(const std::string& path);
// Deletes the file, unless the name is a link (whose deletion under Wine deletes its target);
// true when nothing is left there.
bool DeleteOwnFile(const std::string& path);

bool FileExists(const std::string& path);
// The path with its extension (after the last dot of the last name) replaced by ext (".dbt").
std::string WithExtension(const std::string& path, const char* ext);
// Makes path (replacing a file there) with the bytes, flushed to the disc.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);
// Moves from over to in one step, through to the disc.
bool MoveReplacing(const std::string& from, const std::string& to);
// Writes the bytes to path + ".tmp" in the same folder, flushes it and moves it over path, so
// that path holds either its old bytes or the new ones at every moment.
bool ReplaceFile(const std::string& path, const void* data, size_t size);

// Faults for tests, taken from the process's environment when a context is initialised:
// TESS_DBASE_WRITE_LIMIT=N lets the files grow by N more bytes from then on (each context
// initialised starts the count again), then writes fail as on a full disc (the write that
// crosses the limit is short); TESS_DBASE_STOP_AT=NAME ends the process at
// the step of that name, as a kill would.
void ReadTestFaults();
void TestStep(const char* name);

}  // namespace dbase
