// CTessarinMail: relays Start to every ITessarinMailEvents sink.
#pragma once
#include "BrokerObject.h"
#include "TAESvr.h"

class CTessarinMail
    : public CBrokerObject<ITessarinMail, &IID_ITessarinMail, ITessarinMailEvents, &IID_ITessarinMailEvents> {
public:
    CTessarinMail() : CBrokerObject("CTessarinMail") {}
    STDMETHOD(Start)() override;
};
