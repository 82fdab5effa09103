// Where a file really is. Under Wine a symbolic link looks like a plain file, opens its target and
// deleting or moving it deletes or moves its target; a link that leads nowhere is not seen at all,
// yet nothing can be made under its name; a folder on the way may be a link as well. Whatever a
// module deletes, writes, makes or moves in a folder of its own (the cache folder, the plug-ins'
// data folder) goes through a handle whose final path, every link resolved, was checked to be the
// very path meant in that folder.
//
// A small library of its own (kernel32 alone), below the framework and the platform pieces that
// keep files: the framework, the program's cache and the dBASE library use it alike.
#pragma once
#include <windows.h>
#include <string>

// The path of what the handle is open on, every link on the way resolved; empty when the system
// cannot tell it.
std::string FinalPathOf(HANDLE h);

// Whether two final paths are the same, letter case aside.
bool SamePath(const std::string& a, const std::string& b);

// Whether the final path is the root of a drive or of a share ("C:\", "\\server\share\").
bool IsRootPath(const std::string& finalPath);

// The folder part of a path (without its last "\"; "." when it has none), and its last name.
std::string FolderPartOf(const std::string& path);
std::string NamePartOf(const std::string& path);

// A folder as the file system resolves it. It is known only when it exists, is a folder and is
// not the root of a drive or share.
class ResolvedFolder {
public:
    explicit ResolvedFolder(const std::string& folder);
    bool Known() const { return !m_resolved.empty(); }
    // Whether the folder exists at all (a root included).
    bool Exists() const { return m_exists; }
    // The folder as it was given, ending with "\".
    const std::string& Path() const { return m_folder; }
    // Its final path, ending with "\"; empty when not known.
    const std::string& Resolved() const { return m_resolved; }
    // Whether the handle is open on a plain file (neither a folder nor a link) at exactly the
    // relative path in the folder.
    bool Holds(HANDLE h, const std::string& relative) const;
    // Whether the final path lies below the folder.
    bool Contains(const std::string& finalPath) const;

private:
    std::string m_folder;
    std::string m_resolved;
    bool m_exists = false;
};

// What became of a file to delete: Gone when it is no more (or never was) there, Busy when it is
// there but cannot be deleted now (in use), Refused when it is not the folder's own file (a
// folder, or a link that leads elsewhere).
enum class OwnRemoval { Gone, Busy, Refused };

// Deletes the file at the relative path in the folder, through a handle whose path was checked.
OwnRemoval RemoveOwnFile(const ResolvedFolder& folder, const std::string& relative);

// Opens the plain file at the relative path in the folder with the access asked for; when it is
// missing and create is set, makes it anew (never through a link that leads to a file not there
// yet). INVALID_HANDLE_VALUE when it cannot, or when what is there is not the folder's own file;
// *refused then tells the latter.
HANDLE OpenOwnFile(const ResolvedFolder& folder, const std::string& relative, DWORD access, DWORD share,
                   bool create, bool* refused = nullptr);

// Makes an empty file of the folder's own at the relative path, whatever holds the name: the
// folder's own file is emptied; a link there (to a file elsewhere, or to nothing) is replaced by
// the new file, never followed. A folder there is not. The handle has the access asked for and
// DELETE; INVALID_HANDLE_VALUE when the file cannot be made.
HANDLE MakeOwnFile(const ResolvedFolder& folder, const std::string& relative, DWORD access, DWORD share);

// Moves the folder's own file at the relative path `from` to the relative path `to` in the same
// folder, in one step, replacing what holds that name: a file, or a link itself (never what it
// leads to); never a folder. A link at `from` is not moved (*refused is set): under Wine the move
// would take its target. False when nothing was moved.
bool MoveOwnFile(const ResolvedFolder& folder, const std::string& from, const std::string& to,
                 bool* refused = nullptr);

// Whether a link that leads nowhere holds the name: the system shows nothing there, yet nothing
// can be made under it.
bool IsLinkToNothing(const std::string& path);

// The same for a full path: the folder is the one the path names its file in.
HANDLE OpenOwnFileAt(const std::string& path, DWORD access, DWORD share, bool create, bool* refused = nullptr);
OwnRemoval RemoveOwnFileAt(const std::string& path);
HANDLE MakeOwnFileAt(const std::string& path, DWORD access, DWORD share);
// Both paths name their files in one folder.
bool MoveOwnFileAt(const std::string& from, const std::string& to, bool* refused = nullptr);
