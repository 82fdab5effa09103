/*
 * Creates the sink through the framework's creator, then installs the handler in it.
 */
#include "EventSink.h"

CEventSink* CEventSink::Make(Handler handler) {
    fw::ComObject<CEventSink>* p = nullptr;
    if (FAILED(fw::ComObject<CEventSink>::Create(&p))) return nullptr;
    p->m_handler = std::move(handler);
    return p;
}
