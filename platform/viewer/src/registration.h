// The viewer's registration: the file-type command, the automation server and its settings key.
#pragma once
#include <windows.h>
#include <string>

#include "winhandle.h"

namespace viewer {

// Where the registration goes: the classes root (HKCR) and the user root (HKCU).
class RegistryRoots {
public:
    // The real roots, or the test roots below HKCU\<TESS_VIEWER_REGROOT> when that is set.
    static bool FromEnvironment(RegistryRoots& roots);
    // Roots below the given keys (not owned; they must outlive this object).
    RegistryRoots(HKEY classes, HKEY user) : classes_(classes), user_(user) {}
    RegistryRoots() = default;
    HKEY classes() const { return classes_; }
    HKEY user() const { return user_; }
private:
    RegKey ownClasses_, ownUser_;
    HKEY classes_ = HKEY_CLASSES_ROOT;
    HKEY user_ = HKEY_CURRENT_USER;
};

// Writes every key for the viewer program at programPath; false when a key cannot be written.
bool RegisterViewer(const RegistryRoots& roots, const std::string& programPath);
// Removes what RegisterViewer wrote. The file-type command and the ProgID are removed only when
// they still name this program and this server; false when a key could not be removed.
bool UnregisterViewer(const RegistryRoots& roots, const std::string& programPath);

// The texts the registration writes.
std::string OpenCommandFor(const std::string& programPath);
std::string LocalServerCommandFor(const std::string& programPath);

} // namespace viewer
