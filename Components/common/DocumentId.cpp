/*
 * Derives the text keys that name a PDF document in the plug-ins' tables. DocumentKey first reads
 * the viewer's document identifier and writes it as decimal byte numbers. If that read throws
 * ViewerError, it finds the file's display path and falls back to a key made from the SHA-256
 * digest of the file's content, prefixed 'F'. NameKey makes a key the same way from the
 * upper-cased path, prefixed 'N'. An empty string means failure in every function. Small owner
 * structs release the cryptography and file handles on each early return.
 */
#include "DocumentId.h"

#include <windows.h>
#include <bcrypt.h>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PluginFrame.h"
#include "ViewerCall.h"

namespace plugin {
namespace {

// The owners of the handles of one digest.
struct AlgorithmHandle {
    BCRYPT_ALG_HANDLE h = nullptr;
    ~AlgorithmHandle() { if (h) BCryptCloseAlgorithmProvider(h, 0); }
};
struct HashHandle {
    BCRYPT_HASH_HANDLE h = nullptr;
    ~HashHandle() { if (h) BCryptDestroyHash(h); }
};
struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~FileHandle() { if (h != INVALID_HANDLE_VALUE) CloseHandle(h); }
};

// One prefix character plus 19 digits gives 20 characters.
const size_t kContentKeyDigits = 19;

} // namespace

std::string FormatDocumentId(const uint8_t bytes[kDocumentIdBytes]) {
    std::string id;
    // Each byte is written in decimal with no padding or separator, so the bytes 7 and 200 give
    // "7200".
    for (int i = 0; i < kDocumentIdBytes; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%i", static_cast<int>(bytes[i]));
        id += number;
    }
    return id;
}

void ReadDocumentIdBytes(VpPDDoc doc, uint8_t bytes[kDocumentIdBytes]) {
    // Zeroed first, so any bytes the viewer leaves unwritten read as 0.
    std::memset(bytes, 0, kDocumentIdBytes);
    VP_ENTRY(PDModel, DocGetID, tables().pdmodel)(doc, 0, bytes, kDocumentIdBytes);
}

std::string DocumentId(VpPDDoc doc) {
    uint8_t bytes[kDocumentIdBytes];
    ReadDocumentIdBytes(doc, bytes);
    return FormatDocumentId(bytes);
}

namespace {

// prefix and the first 19 hexadecimal digits of the SHA-256 digest of the bytes feed hands to
// the hash (20 characters, the width of the tables' identifier fields); empty when the digest
// cannot be made or feed fails.
template <class Feed>
std::string DigestKey(char prefix, Feed feed) {
    AlgorithmHandle algorithm;
    HashHandle hash;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm.h, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptCreateHash(algorithm.h, &hash.h, nullptr, 0, nullptr, 0, 0)))
        return std::string();
    if (!feed(hash.h)) return std::string();
    unsigned char digest[32];
    if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.h, digest, sizeof digest, 0))) return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    std::string key(1, prefix);
    // Digit i is the high nibble of byte i/2 when i is even and the low nibble when i is odd, so a
    // first byte 0xA7 gives 'A' then '7'. Only the high nibble of byte 9 is used.
    for (size_t i = 0; key.size() < 1 + kContentKeyDigits; ++i) {
        key += kHex[digest[i / 2] >> (i % 2 ? 0 : 4) & 0x0F];
    }
    return key;
}

} // namespace

std::string ContentKey(const std::string& path) {
    FileHandle file;
    file.h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file.h == INVALID_HANDLE_VALUE) return std::string();
    return DigestKey('F', [&](BCRYPT_HASH_HANDLE hash) {
        // The file is read in 64 KiB blocks. A read of 0 bytes marks the end of the file; a failed
        // read makes the key empty.
        std::vector<unsigned char> buffer(1 << 16);
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file.h, buffer.data(), DWORD(buffer.size()), &got, nullptr)) return false;
            if (got == 0) return true;
            if (!BCRYPT_SUCCESS(BCryptHashData(hash, buffer.data(), got, 0))) return false;
        }
    });
}

std::string NameKey(const std::string& path) {
    // An empty path gives an empty key, not the digest of nothing.
    if (path.empty()) return std::string();
    std::string upper = path;
    // Upper-cased in place, so paths that differ only in letter case give the same key.
    CharUpperBuffA(&upper[0], DWORD(upper.size()));
    return DigestKey('N', [&](BCRYPT_HASH_HANDLE hash) {
        return BCRYPT_SUCCESS(
            BCryptHashData(hash, reinterpret_cast<unsigned char*>(&upper[0]), ULONG(upper.size()), 0));
    });
}

bool IsContentKey(const std::string& key) {
    return !key.empty() && key[0] == 'F';
}

std::string DocumentPath(VpPDDoc doc) {
    std::string path;
    try {
        Viewer([&] {
            VpFile file = PDM(DocGetFile)(doc);
            char* text = SUPPORT(FileGetDisplayPath)(file);
            if (text) {
                path = text;
                // The text is copied before it is released through the file's own file system.
                SUPPORT(FileSysReleaseText)(SUPPORT(FileGetFileSys)(file), text);
            }
        });
    } catch (const ViewerError&) {
        return std::string();
    }
    return path;
}

std::string DocumentKey(VpPDDoc doc) {
    uint8_t bytes[kDocumentIdBytes] = {};
    try {
        // A failing read arrives as ViewerError and falls through to the content key.
        Viewer([&] { ReadDocumentIdBytes(doc, bytes); });
        return FormatDocumentId(bytes);
    } catch (const ViewerError&) {
        // No identifier: the file's content names the document.
    }
    std::string path = DocumentPath(doc);
    return path.empty() ? std::string() : ContentKey(path);
}

} // namespace plugin
