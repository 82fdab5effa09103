/*
 * Handles the text side of the SMTP dialogue. SmtpReply assembles one reply from received bytes
 * fed in pieces of any size; Feed is called again until IsComplete or IsTooLong, and Reset readies
 * the object for the next reply. The free functions check addresses and build the DATA text, with
 * BuildSmtpData using EncodeHeaderText for the subject and FormatMailDate for the date.
 */
#include "SmtpMessage.h"
#include <cstdio>

size_t SmtpReply::Feed(const char* pData, size_t nSize) {
    size_t used = 0;
    // Stops at the reply's end, or at an overflow, and leaves the rest unread for the caller.
    while (used < nSize && !m_bComplete && !m_bTooLong) {
        char c = pData[used++];
        if (c != '\n') {
            // The octet and the line feed still to come must fit in the line's limit.
            if (m_line.size() + 2 > kMaxLineOctets) m_bTooLong = true;
            else m_line += c;
            continue;
        }
        // The CR is dropped only right before the LF; an LF alone also ends a line.
        if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
        // A reply ends with the line whose code is followed by a blank or by nothing.
        bool coded = m_line.size() >= 3 && isdigit((unsigned char)m_line[0]) && isdigit((unsigned char)m_line[1]) &&
                     isdigit((unsigned char)m_line[2]);
        // "250-size" continues the reply, while "250 OK", "250" and a line without three leading
        // digits end it; that last case has code 0.
        if (!coded || m_line.size() == 3 || m_line[3] != '-') {
            m_nCode = coded ? atoi(m_line.substr(0, 3).c_str()) : 0;
            m_bComplete = true;
        }
        // Continuation lines past kMaxKeptLines are dropped, but the final line is always kept, so
        // Text ends with the line that carries the code.
        if (m_bComplete || m_lines.size() < kMaxKeptLines) m_lines.push_back(m_line);
        m_line.clear();
    }
    return used;
}

CString SmtpReply::Text() const {
    std::string text;
    for (const std::string& line : m_lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return CString(text);
}

void SmtpReply::Reset() {
    m_line.clear();
    m_lines.clear();
    m_bComplete = false;
    m_bTooLong = false;
    m_nCode = 0;
}

bool IsUsableMailAddress(const char* lpszAddress) {
    if (!lpszAddress || !*lpszAddress) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(lpszAddress); *p; ++p)
        if (*p < 0x20 || *p == 0x7F || *p == '<' || *p == '>') return false;
    return true;
}

std::string EncodeHeaderText(const char* lpszText, UINT nCodePage) {
    std::string text;
    bool plain = true;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(lpszText ? lpszText : ""); *p; ++p) {
        // Control characters would end or break the field: they become blanks.
        unsigned char c = (*p < 0x20 || *p == 0x7F) ? ' ' : *p;
        // Any octet of 0x80 or above calls for encoding; otherwise the text, with control
        // characters blanked, is returned as it is.
        if (c >= 0x80) plain = false;
        text += (char)c;
    }
    if (plain) return text;
    // Encoded words of the "Q" form, each at most 75 characters, folded onto lines of their own.
    char charset[32];
    snprintf(charset, sizeof charset, "windows-%u", nCodePage);
    const std::string open = std::string("=?") + charset + "?Q?", close = "?=";
    std::string out, word;
    auto flush = [&] {
        if (word.empty()) return;
        // CR LF followed by a blank continues the header field on the next line.
        if (!out.empty()) out += "\r\n ";
        out += open + word + close;
        word.clear();
    };
    for (unsigned char c : text) {
        char piece[4];
        // In the Q form, a blank becomes "_", letters, digits and "!*+-/" stay as they are, and
        // every other octet becomes "=" plus two hex digits: "?" gives "=3F".
        if (c == ' ') snprintf(piece, sizeof piece, "_");
        else if (isalnum(c) || strchr("!*+-/", c)) snprintf(piece, sizeof piece, "%c", c);
        else snprintf(piece, sizeof piece, "=%02X", c);
        // With "=?windows-1252?Q?" (17 characters) and "?=" (2), at most 56 encoded characters fit
        // in one word; the next piece starts a new word.
        if (open.size() + word.size() + strlen(piece) + close.size() > 75) flush();
        word += piece;
    }
    flush();
    return out;
}

std::string FormatMailDate(const SYSTEMTIME& utc) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    // wDayOfWeek 0 is Sunday. Month 1 gives index (1 + 11) % 12 = 0, which is "Jan".
    snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d +0000", days[utc.wDayOfWeek % 7], utc.wDay,
             months[(utc.wMonth + 11) % 12], utc.wYear, utc.wHour, utc.wMinute, utc.wSecond);
    return buf;
}

std::string BuildSmtpData(const char* lpszFrom, const std::vector<CString>& to, const char* lpszSubject,
                          const char* lpszBody, const SYSTEMTIME& utc, UINT nCodePage) {
    std::string data;
    data += "From: <" + std::string(lpszFrom) + ">\r\n";
    std::string recipients;
    for (const CString& address : to) {
        // Each further recipient goes on a continuation line of the To field.
        if (!recipients.empty()) recipients += ",\r\n ";
        recipients += "<" + address.str() + ">";
    }
    data += "To: " + recipients + "\r\n";
    data += "Subject: " + EncodeHeaderText(lpszSubject, nCodePage) + "\r\n";
    data += "Date: " + FormatMailDate(utc) + "\r\n";
    char contentType[64];
    snprintf(contentType, sizeof contentType, "text/plain; charset=windows-%u", nCodePage);
    data += "MIME-Version: 1.0\r\n";
    data += "Content-Type: " + std::string(contentType) + "\r\n";
    // The body goes out as its code page's octets, with no transfer encoding.
    data += "Content-Transfer-Encoding: 8bit\r\n";
    data += "\r\n";
    // Every line end of the body (LF, CR LF or a lone CR) becomes CR LF.
    bool lineStart = true;
    for (const char* p = lpszBody ? lpszBody : ""; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            // CR LF counts as one line end, and a lone CR or LF each gives one: "a\r\n\nb" becomes
            // "a\r\n\r\nb\r\n".
            if (*p == '\r' && p[1] == '\n') ++p;
            data += "\r\n";
            lineStart = true;
            continue;
        }
        // A line starting with "." gets a second one, so that a line holding only "." in the body
        // is not taken as the end of the data.
        if (lineStart && *p == '.') data += '.';
        data += *p;
        lineStart = false;
    }
    // A last line without a line end gets one, so that the final "." stands on its own line.
    if (!lineStart) data += "\r\n";
    data += ".\r\n";
    return data;
}
