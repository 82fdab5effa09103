// CLocalFileRequest: the "pdfsrv" requests in local mode (DataSrc 1). Request 5151 names a
// document by its path below RootPath\collect (with "/" separators) and a byte range; the reply
// is the range's bytes. A path that leaves that folder or names a device reads nothing.
#pragma once
#include "ServerRequest.h"
#include <memory>

class CLocalFileRequest : public CServerRequest {
public:
    CLocalFileRequest(const char* lpszRequest, int nCode, int nServiceString);

    // 1 when the bytes were read (possibly none, for a range past the end); 0 otherwise.
    int Execute() override;
    // The bytes read, followed by a zero byte; the number of bytes read.
    int GetResult(char** ppReply) override;

private:
    std::unique_ptr<char[]> m_pBuffer;
    int m_nRead = 0;
};

// Turns every "/" of the path into "\" in place; the path's length.
int ToBackslashes(char* lpszPath);

// The fields of a 5151 text: "5151;PATH;FIRST-LAST;..." Offsets are decimal and count from 0.
struct ByteRangeRequest {
    CString path;
    long long first = 0;
    long long last = 0;
};
// False when the path or either offset is missing or not a number.
bool ParseByteRangeRequest(const char* lpszText, ByteRangeRequest& request);
