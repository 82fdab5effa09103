/*
 * Loads a string-table format, fills in the variable arguments, and shows the text as a message
 * box.
 */
#include "RequestMessages.h"

int ShowRequestMessage(UINT nID, UINT nType, ...) {
    CString format;
    format.LoadString(nID);
    va_list args;
    va_start(args, nType);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    return AfxShowMessageBox(nullptr, text, nullptr, nType, nID);
}
