// CAcroAVPageView: the page view of a viewer document window.
#pragma once
#include "framework.h"

class CAcroAVPageView : public COleDispatchDriver {
public:
    CAcroAVPageView() = default;
    explicit CAcroAVPageView(LPDISPATCH lpDispatch) : COleDispatchDriver(lpDispatch) {}
    // Turns the view to the page (index from 0).
    BOOL GoTo(long nPage);
};
