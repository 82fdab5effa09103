// CEventSink: one sink for every broker event interface. Each event becomes a line of text
// (the method name, then its arguments separated by single blanks, see EventText.h) handed to
// the sink's handler, whose result is the event's result.
#pragma once
#include <functional>
#include <string>
#include "EventText.h"
#include "TAESvr.h"
#include "fwcom.h"

class CEventSink : public fw::ComObjectRoot,
                   public IAcroExchangeDocEvents,
                   public ITessarinHiLiteEvents,
                   public ITessarinMailEvents,
                   public ITessarinSearchEvents {
public:
    FW_BEGIN_COM_MAP(CEventSink)
        FW_COM_INTERFACE_ENTRY_IID(IID_IAcroExchangeDocEvents, IAcroExchangeDocEvents)
        FW_COM_INTERFACE_ENTRY_IID(IID_ITessarinHiLiteEvents, ITessarinHiLiteEvents)
        FW_COM_INTERFACE_ENTRY_IID(IID_ITessarinMailEvents, ITessarinMailEvents)
        FW_COM_INTERFACE_ENTRY_IID(IID_ITessarinSearchEvents, ITessarinSearchEvents)
    FW_END_COM_MAP()

    typedef std::function<HRESULT(const std::string& line)> Handler;
    // A new sink with one reference (null without memory).
    static CEventSink* Make(Handler handler);

    STDMETHOD(OnActivate)(BSTR name) override { return Event("OnActivate " + BstrToText(name)); }
    STDMETHOD(OnClose)(BSTR name) override { return Event("OnClose " + BstrToText(name)); }
    STDMETHOD(OnOpen)(BSTR name) override { return Event("OnOpen " + BstrToText(name)); }
    STDMETHOD(OnPageChanged)(BSTR name, long nOldPage, long nNewPage) override {
        return Event("OnPageChanged " + BstrToText(name) + " " + std::to_string(nOldPage) + " " + std::to_string(nNewPage));
    }
    STDMETHOD(OnHitNext)() override { return Event("OnHitNext"); }
    STDMETHOD(OnHitPrev)() override { return Event("OnHitPrev"); }
    STDMETHOD(OnRefresh)(BSTR name, VARIANT data) override {
        return Event("OnRefresh " + BstrToText(name) + " " + VariantToText(data));
    }
    STDMETHOD(OnStart)() override { return Event("OnStart"); }
    STDMETHOD(OnExecute)() override { return Event("OnExecute"); }

private:
    HRESULT Event(const std::string& line) { return m_handler ? m_handler(line) : S_OK; }
    Handler m_handler;
};
