#include "DocumentRecord.h"
#include "ServerRequest.h"

void DocumentRecord::FreeHitData() {
    delete HitData;
    HitData = nullptr;
}
