/* A stand-in for the Simple MAPI library: it accepts a log-on, a mail and a log-off and writes
   what it was given, one line each, to the file named by TESS_MAPI_LOG. TESS_MAPI_LOGON_RESULT
   makes the log-on fail with that error number. */
#include <windows.h>
#include <mapi.h>
#include <stdio.h>
#include <stdlib.h>

static void logLine(const char* format, ...) {
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("TESS_MAPI_LOG", path, MAX_PATH)) return;
    FILE* f = fopen(path, "ab");
    if (!f) return;
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
}

/* The text with its line ends written as \n, so that it fits on one line. */
static void logText(const char* label, const char* text) {
    size_t n = text ? strlen(text) : 0;
    char* out = (char*)malloc(2 * n + 1);
    char* p = out;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\n') { *p++ = '\\'; *p++ = 'n'; }
        else if (text[i] == '\r') { *p++ = '\\'; *p++ = 'r'; }
        else *p++ = text[i];
    }
    *p = 0;
    logLine("%s=%s", label, out);
    free(out);
}

ULONG WINAPI MAPILogon(ULONG_PTR ui, LPSTR profile, LPSTR password, FLAGS flags, ULONG reserved, LPLHANDLE session) {
    char result[16];
    (void)ui; (void)reserved;
    logLine("logon profile=%s password=%s flags=%lu", profile ? profile : "(none)", password ? password : "(none)", flags);
    if (GetEnvironmentVariableA("TESS_MAPI_LOGON_RESULT", result, sizeof result)) return strtoul(result, NULL, 10);
    *session = 0x5151;
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR ui, FLAGS flags, ULONG reserved) {
    (void)ui; (void)flags; (void)reserved;
    logLine("logoff session=%lu", (unsigned long)session);
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR ui, lpMapiMessage message, FLAGS flags, ULONG reserved) {
    (void)ui; (void)reserved;
    logLine("send session=%lu flags=%lu files=%lu originator=%s", (unsigned long)session, flags, message->nFileCount,
            message->lpOriginator ? "yes" : "no");
    logText("subject", message->lpszSubject);
    for (ULONG i = 0; i < message->nRecipCount; ++i)
        logLine("to class=%lu name=%s address=%s", message->lpRecips[i].ulRecipClass, message->lpRecips[i].lpszName,
                message->lpRecips[i].lpszAddress);
    logText("note", message->lpszNoteText);
    return SUCCESS_SUCCESS;
}
