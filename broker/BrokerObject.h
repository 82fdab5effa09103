// What the four broker objects share: the incoming interface, a connection-point container with
// one shared connection point for the event interface, error-info support, and the coclass's
// shared sink table. Every incoming method fans out to all sinks of the table, in advise order.
#pragma once
#include "fwcom.h"
#include "SharedConnectionPoint.h"
#include "SharedSinkTable.h"

template <class Incoming, const IID* piidIncoming, class Events, const IID* piidEvents>
class CBrokerObject : public fw::ComObjectRoot,
                      public Incoming,
                      public fw::ConnectionPointContainer,
                      public fw::SupportErrorInfoImpl<piidIncoming> {
public:
    FW_BEGIN_COM_MAP(CBrokerObject)
        FW_COM_INTERFACE_ENTRY_IID(*piidIncoming, Incoming)
        FW_COM_INTERFACE_ENTRY_IID(IID_ISupportErrorInfo, ISupportErrorInfo)
        FW_COM_INTERFACE_ENTRY_IID(IID_IConnectionPointContainer, IConnectionPointContainer)
    FW_END_COM_MAP()

    explicit CBrokerObject(const char* lpszTableName)
        : m_lpszTableName(lpszTableName), m_cp(this, *piidEvents, &m_table) {}

    // Opens the coclass's table; without it there is no object.
    HRESULT FinalConstruct() {
        try {
            m_table.Create(m_lpszTableName);
            AddConnectionPoint(&m_cp);
        } catch (CException* e) {
            e->Delete();
            return E_OUTOFMEMORY;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

protected:
    // Calls each sink of the table, whichever process advised it; a sink's result is ignored.
    template <class Call>
    HRESULT FanOut(Call call) {
        for (IUnknown* p = m_table.First(*piidEvents); p; p = m_table.Next(*piidEvents)) {
            call(static_cast<Events*>(p));
            p->Release();
        }
        return S_OK;
    }

private:
    const char* m_lpszTableName;
    CSharedConnectionPoint m_cp;   // released after the table is closed
    CSharedSinkTable m_table;
};
