// CTessarinSearch: relays Execute to every ITessarinSearchEvents sink.
#pragma once
#include "BrokerObject.h"
#include "TAESvr.h"

class CTessarinSearch
    : public CBrokerObject<ITessarinSearch, &IID_ITessarinSearch, ITessarinSearchEvents, &IID_ITessarinSearchEvents> {
public:
    CTessarinSearch() : CBrokerObject("CTessarinSearch") {}
    STDMETHOD(Execute)() override;
};
