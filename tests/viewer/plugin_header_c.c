/* The plug-in interface header compiles as C, and C sees the same record layouts. */
#include "viewerplugin.h"

size_t PluginHeaderSizeFromC(int which) {
    switch (which) {
    case 0: return sizeof(VpFunctionTable);
    case 1: return sizeof(VpSetupRecord);
    case 2: return sizeof(VpHandshakeRecord);
    case 3: return sizeof(VpPrintParams);
    case 4: return sizeof(VpMainData);
    case 5: return offsetof(VpHandshakeRecord, init);
    default: return 0;
    }
}
