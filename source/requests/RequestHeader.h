// The document server's wire format: every request and every reply on a connection begins with
// an 80-byte header; numbers are in network byte order. RequestRecord describes one request in
// memory, in host byte order.
#pragma once
#include "framework.h"
#include <cstdint>
#include <memory>

#pragma pack(push, 1)
struct RequestHeader {
    int32_t code;           //  0: request code
    char reserved1[16];     //  4
    char service[16];       // 20: "pdfsrv", "billing" or "veritysrv"; byte 35 always zero
    int32_t reserved2;      // 36
    char port[16];          // 40: ServerPort as text; byte 55 always zero
    char host[16];          // 56: ServerIP as text; byte 71 always zero
    int32_t length;         // 72: bytes of text (or reply body) that follow
    int32_t reserved3;      // 76
};
#pragma pack(pop)
static_assert(sizeof(RequestHeader) == 80, "the header is 80 bytes on the wire");

enum { kHeaderSize = sizeof(RequestHeader), kHeaderLengthOffset = 72 };

struct RequestRecord {
    int32_t code = 0;
    char host[16] = {};       // ServerIP, at most 15 characters
    char reserved[16] = {};
    char port[16] = {};       // ServerPort, at most 15 characters
    char service[16] = {};
    char transport[16] = {};  // "tcp"; not sent
    int32_t length = 0;       // of the text, host order
    std::unique_ptr<char[]> text;   // terminated copy of the request text
    CString server;           // the whole ServerIP: the address the connection is made to

    RequestRecord() = default;
    RequestRecord(const RequestRecord&) = delete;
    RequestRecord& operator=(const RequestRecord&) = delete;
};

// Copies at most 15 characters of lpsz into the 16-byte field, zero-padded.
void CopyHeaderField(char (&field)[16], const char* lpsz);
// The header for the record: code and length in network order, text fields zero-padded with
// their last byte zero, reserved bytes zero. The record is not changed.
void BuildHeader(const RequestRecord& record, RequestHeader& header);
// The length field of a reply header (at least 80 bytes), in host order.
int32_t ReplyBodyLength(const BYTE* pHeader);
