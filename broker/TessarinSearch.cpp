/*
 * Relays Execute to each sink of the shared table and always returns S_OK.
 */
#include "TessarinSearch.h"

STDMETHODIMP CTessarinSearch::Execute() {
    return FanOut([](ITessarinSearchEvents* s) { return s->OnExecute(); });
}
