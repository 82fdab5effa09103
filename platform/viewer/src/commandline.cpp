/*
 * Splits the arguments into switches and files. An argument beginning with '/' or '-' is compared
 * without regard to case against the known switch names and sets the matching flag. Every other
 * non-empty argument is kept, in order, as a file to open.
 */
#include "commandline.h"

#include <windows.h>

namespace viewer {

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Null and empty arguments are skipped rather than taken as files.
        if (!arg || !*arg) continue;
        if (arg[0] != '/' && arg[0] != '-') {
            cl.files.push_back(arg);
            continue;
        }
        // Only one leading character is dropped, so "--register" does not match any switch.
        const char* name = arg + 1;
        if (lstrcmpiA(name, "register") == 0 || lstrcmpiA(name, "regserver") == 0)
            cl.registerServer = true;
        else if (lstrcmpiA(name, "unregister") == 0 || lstrcmpiA(name, "unregserver") == 0)
            cl.unregisterServer = true;
        else if (lstrcmpiA(name, "Automation") == 0 || lstrcmpiA(name, "Embedding") == 0)
            cl.automation = true;
    }
    return cl;
}

} // namespace viewer
