/*
 * Builds the 80-byte header from a RequestRecord and reads the body length from a reply header,
 * converting numbers between host and network byte order.
 */
#include "RequestHeader.h"
#include <winsock2.h>
#include <cstring>

void CopyHeaderField(char (&field)[16], const char* lpsz) {
    memset(field, 0, sizeof field);
    // The copy stops at 15 characters, so the field's last byte stays zero; null leaves all zeros.
    if (lpsz) memcpy(field, lpsz, strnlen(lpsz, sizeof field - 1));
}

void BuildHeader(const RequestRecord& record, RequestHeader& header) {
    memset(&header, 0, sizeof header);
    header.code = static_cast<int32_t>(htonl(static_cast<u_long>(record.code)));
    CopyHeaderField(header.service, record.service);
    CopyHeaderField(header.port, record.port);
    CopyHeaderField(header.host, record.host);
    header.length = static_cast<int32_t>(htonl(static_cast<u_long>(record.length)));
}

int32_t ReplyBodyLength(const BYTE* pHeader) {
    uint32_t v;
    // The field is copied out because a pointer at this offset need not be aligned for a uint32_t.
    memcpy(&v, pHeader + kHeaderLengthOffset, sizeof v);
    return static_cast<int32_t>(ntohl(v));
}
