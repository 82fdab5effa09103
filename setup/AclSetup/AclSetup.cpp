// AclSetup.dll: the set-up script gives the group Everyone modify rights on a file, a folder or
// a registry key. The exports keep no state and show nothing; they return 0 or a system error.
#include <windows.h>
#include <cstring>
#include <initializer_list>
#include "AccessList.h"
#include "EveryoneSid.h"
#include "RegKey.h"
#include "SecurityDescriptor.h"

namespace {

// Read, write, execute and delete: everything but taking ownership or changing the access list,
// which would let any user lock the others out of the installation.
const DWORD kModifyRights = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | DELETE;

struct RootKey {
    const char* prefix;
    HKEY hKey;
};

// Tried in this order; the prefix is compared with regard to case.
const RootKey kRootKeys[] = {
    {"HKCR", HKEY_CLASSES_ROOT},     {"HKCU", HKEY_CURRENT_USER},   {"HKLM", HKEY_LOCAL_MACHINE},
    {"HKUS", HKEY_USERS},            {"HKPD", HKEY_PERFORMANCE_DATA}, {"HKCC", HKEY_CURRENT_CONFIG},
    {"HKDD", HKEY_DYN_DATA},
};
const size_t kPrefixLength = 4;

LONG lastErrorOr(LONG fallback) {
    DWORD e = GetLastError();
    return e ? static_cast<LONG>(e) : fallback;
}

// Builds a descriptor whose access list allows Everyone modify rights, one entry per set of
// inheritance flags in the order given, and hands it to apply; the result is apply's.
template <class Apply>
LONG withEveryoneDescriptor(std::initializer_list<DWORD> entryFlags, Apply apply) {
    EveryoneSid sid;
    if (!sid.Get()) return lastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
    AccessList acl(AccessList::SizeFor(static_cast<DWORD>(entryFlags.size()), sid.Length()));
    if (!acl.Get()) return lastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
    for (DWORD flags : entryFlags)
        if (!acl.Allow(sid.Get(), kModifyRights, flags)) return lastErrorOr(ERROR_INVALID_ACL);
    SecurityDescriptor sd;
    if (!sd.Get()) return lastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
    if (!sd.SetDacl(acl.Get())) return lastErrorOr(ERROR_INVALID_SECURITY_DESCR);
    return apply(sd.Get());
}

LONG failWith(LONG rc) {
    SetLastError(static_cast<DWORD>(rc));
    return rc;
}

} // namespace

// The access list of a file or folder becomes two entries for Everyone: one inherited by the
// files created in a folder, one by its folders; both apply to the object itself.
extern "C" LONG __cdecl SetFileDACL(HWND /*hwnd*/, LONG* /*pnValue*/, char* pszPath) {
    if (!pszPath || !*pszPath) return failWith(ERROR_INVALID_PARAMETER);
    return withEveryoneDescriptor({OBJECT_INHERIT_ACE, CONTAINER_INHERIT_ACE}, [&](PSECURITY_DESCRIPTOR pSd) -> LONG {
        if (!SetFileSecurityA(pszPath, DACL_SECURITY_INFORMATION, pSd)) return lastErrorOr(ERROR_ACCESS_DENIED);
        return ERROR_SUCCESS;
    });
}

// Key name: a root prefix of the table, an optional '\', the path of the key below that root.
// A root key alone or an unknown prefix is refused: neither names a key of the installation.
extern "C" LONG __cdecl SetRegistryKeySecurity(HWND /*hwnd*/, LONG* /*pnValue*/, char* pszKeyName) {
    if (!pszKeyName) return failWith(ERROR_INVALID_PARAMETER);
    const RootKey* root = nullptr;
    for (const RootKey& r : kRootKeys) {
        if (strncmp(pszKeyName, r.prefix, kPrefixLength) == 0) {
            root = &r;
            break;
        }
    }
    if (!root) return failWith(ERROR_INVALID_PARAMETER);
    const char* path = pszKeyName + kPrefixLength;
    if (*path == '\\') ++path;
    if (!*path) return failWith(ERROR_INVALID_PARAMETER);

    RegKey key;
    LONG rc = key.Open(root->hKey, path, WRITE_DAC);
    if (rc != ERROR_SUCCESS) return failWith(rc);
    rc = withEveryoneDescriptor({OBJECT_INHERIT_ACE}, [&](PSECURITY_DESCRIPTOR pSd) {
        return RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, pSd);
    });
    if (rc != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(rc));
    return rc;
}

// Nothing happens at load or unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
