/*
 * Asks the viewer's document, by dispatch id 6, for its page count.
 */
#include "AcroPDDoc.h"

long CAcroPDDoc::GetNumPages() {
    long result = 0;
    InvokeHelper(6, DISPATCH_METHOD, VT_I4, &result, nullptr);
    return result;
}
