// The connection point of a broker object: a sink advised here also joins the coclass's shared
// sink table, so that a call on any instance in any process reaches it.
#pragma once
#include "fwcom.h"
#include "SharedSinkTable.h"

class CSharedConnectionPoint : public fw::ConnectionPoint {
public:
    CSharedConnectionPoint(IConnectionPointContainer* pContainer, const IID& iid, CSharedSinkTable* pTable)
        : fw::ConnectionPoint(pContainer, iid), m_pTable(pTable) {}

    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override { return AdviseShared(pUnkSink, pdwCookie); }
    STDMETHOD(Unadvise)(DWORD dwCookie) override { return UnadviseShared(dwCookie); }

    // The local connection, then the table entry; when the entry cannot be added the local
    // connection is undone and the table's error returned.
    HRESULT AdviseShared(IUnknown* pUnkSink, DWORD* pdwCookie);
    // The local connection goes, every connection other processes hold to the sink is cut, and
    // the entries of this thread with that cookie leave the table.
    HRESULT UnadviseShared(DWORD dwCookie);

private:
    CSharedSinkTable* m_pTable;
};
