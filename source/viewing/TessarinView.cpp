#include "TessarinView.h"

IMPLEMENT_DYNCREATE(CTessarinView, CView)
