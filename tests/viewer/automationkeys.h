// Test support: the viewer stand-in's automation server, registered for this prefix by the keys
// a client looks up (left in place afterwards: other tests may be using it).
#pragma once
#include <windows.h>
#include <string>
#include "viewerauto.h"

namespace testviewer {

// PROGRAM answers automation requests for the viewer's application object; false when a key
// could not be written.
inline bool EnsureAutomationKeys(const std::string& program) {
    auto set = [](const std::string& path, const std::string& value) {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)) return false;
        bool ok = RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1) == 0;
        RegCloseKey(key);
        return ok;
    };
    std::string clsid = std::string("CLSID\\") + viewer::kViewerAppClsidText;
    return set("AcroExch.App\\CLSID", viewer::kViewerAppClsidText) && set(clsid + "\\ProgID", viewer::kAppProgId) &&
           set(clsid + "\\LocalServer32", "\"" + program + "\" /Automation");
}

}  // namespace testviewer
