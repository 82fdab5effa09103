#include "RequestTestSupport.h"
#include <shellapi.h>

TempFolder::TempFolder(const std::string& name) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    m_path = std::string(tmp) + name + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    std::string from = m_path + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationA(&op);
}

std::string TempFolder::write(const std::string& relative, const std::string& bytes) const {
    std::string full = m_path + "\\" + relative;
    for (size_t i = m_path.size() + 1; i < full.size(); ++i)
        if (full[i] == '\\') CreateDirectoryA(full.substr(0, i).c_str(), nullptr);
    HANDLE h = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
    return full;
}
