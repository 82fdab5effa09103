// The plug-ins' data folder below the viewer's plug-in folder, and their log files there.
#pragma once
#include <string>

namespace plugin {

// The data folder: the folder of the viewer's program file (the module of the process, not of
// the plug-in) + "\plug_ins" + "\tessdata". The "\plug_ins" folder is created on the way (one
// that exists is no error); the data folder itself is not. False when the program's path cannot
// be read, the folder cannot be made, or a path would not fit MAX_PATH (260) characters.
bool GetDataFolder(std::string& folder);

// Creates a folder; one that exists already is no error.
bool CreateFolder(const std::string& folder);

// Appends one line (the caller's text, newline included) to a log file, created when missing,
// and flushes it at once. A log that cannot be opened, or that is not the folder's own file (a
// link), loses the line.
void AppendLogLine(const std::string& logPath, const std::string& line);

// The current local time as the C library's "%c" writes it.
std::string LogTime();

} // namespace plugin
