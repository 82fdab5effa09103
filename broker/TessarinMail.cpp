/*
 * Relays Start to each sink of the shared table and always returns S_OK.
 */
#include "TessarinMail.h"

STDMETHODIMP CTessarinMail::Start() {
    return FanOut([](ITessarinMailEvents* s) { return s->OnStart(); });
}
