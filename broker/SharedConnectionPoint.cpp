/*
 * Connects a sink both locally and in the coclass's shared table, and undoes both on unadvise.
 */
#include "SharedConnectionPoint.h"

HRESULT CSharedConnectionPoint::AdviseShared(IUnknown* pUnkSink, DWORD* pdwCookie) {
    HRESULT hr = LocalAdvise(pUnkSink, pdwCookie);
    if (FAILED(hr)) return hr;
    hr = m_pTable->Add(pUnkSink, GetIID(), *pdwCookie);
    if (FAILED(hr)) {
        LocalUnadvise(*pdwCookie);
        *pdwCookie = 0;
    }
    return hr;
}

HRESULT CSharedConnectionPoint::UnadviseShared(DWORD dwCookie) {
    IUnknown* pSink = nullptr;
    HRESULT hr = LocalUnadvise(dwCookie, &pSink);
    if (FAILED(hr)) return hr;
    // The cookie is used unchanged as the table key, so only entries from this same thread are
    // removed.
    if (dwCookie) CoDisconnectObject(pSink, 0);
    pSink->Release();
    m_pTable->Remove(dwCookie);
    return hr;
}
