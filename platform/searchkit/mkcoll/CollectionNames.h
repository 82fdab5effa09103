// The names that a collection build turns into files and paths: a collection's folder, the
// documents' names and the paths recorded in the index. Each must stay where it belongs.
#pragma once
#include <string>

// True when the name opens a device whatever its extension: CON, PRN, AUX, NUL, COM0-COM9,
// LPT0-LPT9 (also with a superscript 1, 2 or 3), CONIN$ and CONOUT$, in any case, before the
// first "." or ":", trailing spaces ignored.
bool IsDeviceName(const std::string& name);

// A folder or file name that stays one name below its parent and names no device.
bool PlainName(const std::string& name);

// True when a path recorded for a document ("/" or "\" separated, relative to the library's
// collect folder) names something inside the collection's folder: it begins with that folder's
// name, then climbs nowhere (no "..") and names no drive, root or device.
bool PathInsideCollection(const std::string& path, const std::string& folder);
