/*
 * Asks the page view, by dispatch id 1, to turn to a page.
 */
#include "AcroAVPageView.h"

BOOL CAcroAVPageView::GoTo(long nPage) {
    BOOL result = FALSE;
    static const BYTE params[] = VTS_I4;
    InvokeHelper(1, DISPATCH_METHOD, VT_BOOL, &result, params, nPage);
    return result;
}
