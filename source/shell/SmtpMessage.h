// The text of an SMTP mail dialogue: replies as they arrive, addresses fit for the envelope, and
// a message with its header fields, line ends and dot-stuffing as the mail standards want them.
#pragma once
#include "framework.h"
#include <string>
#include <vector>

// Collects one reply of the server, which may span several lines ("250-..." up to "250 ...").
class SmtpReply {
public:
    // The longest reply line that SMTP allows, its CR LF included.
    static constexpr size_t kMaxLineOctets = 512;
    // The lines whose text is kept, besides the last: a reply may run to any number of lines.
    static constexpr size_t kMaxKeptLines = 100;

    // Takes received bytes; returns the number used, up to the end of the reply's last line or
    // the octet that makes a line too long.
    size_t Feed(const char* pData, size_t nSize);
    bool IsComplete() const { return m_bComplete; }
    // True once a line has grown beyond kMaxLineOctets: no reply, and Feed takes nothing more.
    bool IsTooLong() const { return m_bTooLong; }
    // The three-digit code of the last line; 0 when it has none.
    int Code() const { return m_nCode; }
    // The reply's lines without their line ends, joined by line feeds (the first kMaxKeptLines
    // and the last).
    CString Text() const;
    void Reset();

private:
    std::string m_line;
    std::vector<std::string> m_lines;
    bool m_bComplete = false;
    bool m_bTooLong = false;
    int m_nCode = 0;
};

// An address that may stand in MAIL FROM, RCPT TO and the header: not empty, and free of control
// characters and of the angle brackets that end the path.
bool IsUsableMailAddress(const char* lpszAddress);
// A header field's text: printable ASCII as it stands; otherwise encoded words of the code page.
std::string EncodeHeaderText(const char* lpszText, UINT nCodePage);
// The date field of a moment given in universal time: "Mon, 14 Dec 2026 19:32:10 +0000".
std::string FormatMailDate(const SYSTEMTIME& utc);
// The message data that follows DATA up to and including the final ".": header fields, an
// empty line, the body with every line end as CR LF and a "." doubled at the start of a line.
std::string BuildSmtpData(const char* lpszFrom, const std::vector<CString>& to, const char* lpszSubject,
                          const char* lpszBody, const SYSTEMTIME& utc, UINT nCodePage);
