// The viewer's command line: switches and the files to open.
#pragma once
#include <string>
#include <vector>

namespace viewer {

struct CommandLine {
    bool registerServer = false;     // /register
    bool unregisterServer = false;   // /unregister
    bool automation = false;         // /Automation or -Embedding: started to serve automation
    std::vector<std::string> files;  // every argument that is no switch
};

// argv[0] is the program; switches begin with "/" or "-" and are matched without regard to case;
// unknown switches are ignored.
CommandLine ParseCommandLine(int argc, const char* const* argv);

} // namespace viewer
