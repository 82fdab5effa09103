// CModuleList: the browser plug-in libraries of the viewer's plug-in folder, with the file
// extensions and MIME type each declares in its version block.
#pragma once
#include "framework.h"
#include "Container.h"

struct ModuleInfo {
    char path[260];
    char FileExtents[30];
    char MIMEType[50];
    char FileDescription[100];
};

class CModuleList {
public:
    CModuleList();
    virtual ~CModuleList();
    // Rebuilds the list from the folder (PluginLoc when none); the number of libraries looked at.
    int Scan(const char* lpszFolder);
    int FindByExtension(const char* lpszExtension, CString& rPath, CString& rMimeType);
    static int MatchExtension(const char* lpszExtension, const char* lpszList);
    int GetCount() const { return m_modules.GetCount(); }

private:
    void clear();
    // Counts and lists the libraries of the folder; throws when memory runs out.
    void scanFolder(const char* lpszFolder, int& rCount);
    // Reads the library's version block and appends its record when it declares all three
    // strings; throws when memory runs out.
    void addModule(const CString& strPath);
    Container<ModuleInfo> m_modules;
};
