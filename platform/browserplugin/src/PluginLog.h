// The plug-in's trace: every call it receives and every range it asks for, one line each,
// appended to the file named by TESS_BROWSERPLUGIN_LOG (nothing is written when it is unset).
#pragma once

namespace browserplugin {

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace browserplugin
