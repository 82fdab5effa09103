// What the viewer reads of a PDF file: that it is one, its page count and the linearisation hints.
#pragma once
#include <cstddef>
#include <string>

namespace viewer {

// The bytes at the start of a file within which "%PDF-" makes it a PDF file.
const size_t kPdfHeaderRoom = 1024;

struct PdfInfo {
    bool isPdf = false;          // "%PDF-" within the first kPdfHeaderRoom bytes
    int pageCount = 0;           // 0 when no count could be read
    int pageDictionaries = 0;    // the /Type /Page dictionaries the bytes hold
    long long hintLength = -1;   // "/L" of the linearisation dictionary in the first kilobyte
    long long hintFirstEnd = -1; // "/E" of that dictionary
};

// Reads the page count from the bytes of a PDF file: the /Count of the page tree's root (the
// last /Type /Pages dictionary without /Parent, else the largest /Count), else the /N of the
// linearisation dictionary, else the number of /Type /Page dictionaries. Strings, comments and
// stream contents are skipped. Any bytes are safe to pass.
PdfInfo InspectPdf(const char* data, size_t size);

// Reads at most maxBytes of a file; false when the file cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes, size_t maxBytes = 64u << 20);

// Reads at most maxBytes of a file and inspects them; false when the file cannot be read.
bool InspectPdfFile(const std::string& path, PdfInfo& info, size_t maxBytes = 64u << 20);

} // namespace viewer
