// The class object of AcroExch.App, registered while the viewer runs.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include "viewersession.h"

namespace viewer {

class AppClassFactory : public IClassFactory {
public:
    explicit AppClassFactory(ViewerSession& session) : session_(session) {}
    virtual ~AppClassFactory() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    // The factory lives as long as the viewer; COM's references do not own it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

    // Registers the factory for kViewerAppClsid (local server, many clients); Revoke undoes it.
    HRESULT Register();
    void Revoke();

private:
    ViewerSession& session_;
    DWORD cookie_ = 0;
};

} // namespace viewer
