// The viewer program (Acrobat.exe).
#include <windows.h>
#include <cstdlib>

#include "commandline.h"
#include "viewerapp.h"

// Builds the application and runs it with the parsed command line; its result is the process exit
// code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    viewer::ViewerApp app(instance);
    return app.Run(viewer::ParseCommandLine(__argc, __argv));
}
