// CTessarinView: the view of a PDF document window.
#pragma once
#include "framework.h"

class CTessarinView : public CView {
    DECLARE_DYNCREATE(CTessarinView)
};
