// CPluginModule: the hosted viewer plug-in library, made on first need by the application.
#pragma once
#include "framework.h"

class CPluginModule {
public:
    explicit CPluginModule(const char* lpszPluginPath) : m_strPath(lpszPluginPath) {}
    virtual ~CPluginModule() = default;
    CString m_strPath;
};
