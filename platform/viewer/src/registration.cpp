/*
 * Writes and removes the registry entries that let the program open PDF documents and act as an
 * automation server. RegistryRoots holds the classes and user roots, which an environment variable
 * can redirect to keys under the current user. RegisterViewer writes the document ProgID with its
 * open command, the application ProgID, the CLSID with its local server command, and the settings
 * key. UnregisterViewer removes these entries but leaves any ProgID that now names another program
 * or class.
 */
#include "registration.h"


#include "viewerauto.h"

namespace viewer {
namespace {

bool SetString(HKEY key, const char* name, const std::string& value) {
    // The length includes the terminating NUL, as REG_SZ data does.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          (DWORD)value.size() + 1) == ERROR_SUCCESS;
}

// parent\path's default value := value (the key is created).
bool WriteDefault(HKEY parent, const std::string& path, const std::string& value) {
    RegKey key;
    return key.Create(parent, path.c_str(), KEY_WRITE) && SetString(key.get(), nullptr, value);
}

// The default value of parent\path; empty when there is none.
std::string ReadDefault(HKEY parent, const std::string& path) {
    RegKey key;
    if (!key.Open(parent, path.c_str(), KEY_READ)) return std::string();
    char buf[1024];
    // One byte is held back for a terminator. Values that do not fit fail the query and read as
    // empty.
    DWORD type = 0, size = sizeof(buf) - 1;
    if (RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS || type != REG_SZ)
        return std::string();
    buf[size] = '\0';
    return buf;
}

bool DeleteTree(HKEY parent, const std::string& path) {
    // RegDeleteTreeA removes the key's subkeys and values but not the key itself, so the key is
    // deleted afterwards. A key that was never there counts as removed.
    LONG rc = RegDeleteTreeA(parent, path.c_str());
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) return false;
    rc = RegDeleteKeyA(parent, path.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// Removes parent\path when it has neither subkeys nor values.
void DeleteIfEmpty(HKEY parent, const std::string& path) {
    RegKey key;
    if (!key.Open(parent, path.c_str(), KEY_READ)) return;
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    // The handle is closed before the key is deleted.
    key.reset();
    if (subkeys == 0 && values == 0) RegDeleteKeyA(parent, path.c_str());
}

std::string ClsidKey() { return std::string("CLSID\\") + kViewerAppClsidText; }

} // namespace

bool RegistryRoots::FromEnvironment(RegistryRoots& roots) {
    char root[512];
    DWORD n = GetEnvironmentVariableA(kRegRootVariable, root, sizeof(root));
    // When the variable is unset or too long for the buffer, roots are left unchanged and this is
    // not an error.
    if (n == 0 || n >= sizeof(root)) return true;
    std::string base(root, n);
    if (!roots.ownClasses_.Create(HKEY_CURRENT_USER, (base + "\\Classes").c_str(), KEY_ALL_ACCESS) ||
        !roots.ownUser_.Create(HKEY_CURRENT_USER, (base + "\\User").c_str(), KEY_ALL_ACCESS))
        return false;
    // The own* members hold the open keys, so the roots stay valid for as long as this object
    // lives.
    roots.classes_ = roots.ownClasses_.get();
    roots.user_ = roots.ownUser_.get();
    return true;
}

std::string OpenCommandFor(const std::string& programPath) {
    // Quoting both the program path and the file placeholder keeps paths with spaces whole: the
    // program P opens a file with the command "P" "%1".
    return "\"" + programPath + "\" \"%1\"";
}

std::string LocalServerCommandFor(const std::string& programPath) {
    return "\"" + programPath + "\" /Automation";
}

bool RegisterViewer(const RegistryRoots& roots, const std::string& programPath) {
    HKEY classes = roots.classes();
    bool ok = WriteDefault(classes, kDocumentProgId, "PDF Document") &&
              WriteDefault(classes, kOpenCommandKey, OpenCommandFor(programPath)) &&
              WriteDefault(classes, kAppProgId, "PDF Viewer Application") &&
              WriteDefault(classes, std::string(kAppProgId) + "\\CLSID", kViewerAppClsidText) &&
              WriteDefault(classes, ClsidKey(), "PDF Viewer Application") &&
              WriteDefault(classes, ClsidKey() + "\\ProgID", kAppProgId) &&
              WriteDefault(classes, ClsidKey() + "\\LocalServer32", LocalServerCommandFor(programPath));
    RegKey settings;
    // The settings key is created only after every class entry is written. The chain stops at the
    // first write that fails.
    return ok && settings.Create(roots.user(), kViewerSettingsKey, KEY_WRITE);
}

bool UnregisterViewer(const RegistryRoots& roots, const std::string& programPath) {
    HKEY classes = roots.classes();
    bool ok = true;
    // Each ProgID is deleted only while it still names this program or class, so a registration
    // taken over by another program survives.
    if (ReadDefault(classes, kOpenCommandKey) == OpenCommandFor(programPath))
        ok = DeleteTree(classes, kDocumentProgId) && ok;
    if (ReadDefault(classes, std::string(kAppProgId) + "\\CLSID") == kViewerAppClsidText)
        ok = DeleteTree(classes, kAppProgId) && ok;
    // Each step runs even after an earlier one fails, because the call comes before "&& ok".
    ok = DeleteTree(classes, ClsidKey()) && ok;
    ok = DeleteTree(roots.user(), kViewerSettingsKey) && ok;
    // These keys are emptied deepest first, so a parent left empty by removing its child is
    // removed as well.
    DeleteIfEmpty(roots.user(), "Software\\Adobe\\Adobe Acrobat\\4.0");
    DeleteIfEmpty(roots.user(), "Software\\Adobe\\Adobe Acrobat");
    DeleteIfEmpty(roots.user(), "Software\\Adobe");
    return ok;
}

} // namespace viewer
