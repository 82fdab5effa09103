// What the viewer takes from a PDF file's objects: the pages in order, the outline (bookmark)
// tree with each item's destination, and the permanent file identifier.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

// A view destination: a page (from 0) and how to fit it. Coordinates and zoom are 16.16 fixed
// point; values the fit type has no use for are 0.
struct PdfDestination {
    int page = -1;
    std::string fit = "XYZ";   // XYZ, Fit, FitH, FitV, FitR, FitB, FitBH, FitBV
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t zoom = 0;
};

struct PdfOutlineItem {
    std::string title;        // the title's bytes as the file holds them (PDF text)
    bool open = false;        // a positive /Count: its children are shown
    bool hasAction = false;   // a destination or an action of any kind
    bool hasDestination = false;   // the action leads to a page of this document
    PdfDestination destination;
    std::vector<PdfOutlineItem> children;
};

struct PdfStructure {
    int pageCount = 0;                           // pages found in the page tree
    std::vector<PdfOutlineItem> outline;         // the top-level items, in order
    std::vector<std::string> fileId;             // the elements of /ID (usually two)
    bool tooDeep = false;                        // values nest too deeply: nothing was read
    bool damaged = false;                        // rebuilt from its objects: no usable cross-reference data
    bool needsPassword = false;                  // encrypted for a password: nothing was read
    bool unsupportedEncryption = false;          // encrypted in a way not read: nothing was read
    bool damagedEncryption = false;              // its encryption dictionary is broken: nothing was read
};

// The bytes of an outline item's title kept: a title runs to a few dozen characters, and one
// string may be the title of every item.
constexpr size_t kMaxTitleBytes = 1024;

// Reads the structure from the bytes of a PDF file, in time linear in their length. Missing or
// broken parts give an empty outline, no pages or no identifier; cycles and overlong chains are
// cut, every node of a tree is taken once, titles are cut to kMaxTitleBytes and the identifier
// holds the first two elements of /ID. A file whose values nest deeper than the reader takes gives tooDeep and nothing else; an
// encrypted file that the empty user password does not open gives nothing but that.
PdfStructure ReadPdfStructure(const char* data, size_t size);

// Decodes PDF text (UTF-16BE or UTF-8 with its byte order mark, else PDFDocEncoding) into UTF-16.
std::wstring DecodePdfText(const std::string& bytes);

} // namespace viewer
