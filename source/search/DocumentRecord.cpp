/*
 * Copies, compares and fills DocumentRecord values. Assignment copies each fixed text array whole
 * with memcpy, along with the page count and score. It then deletes the target's own hit list
 * rather than sharing the source's, so a copy never owns one. SameDocument treats two records as
 * one document by collection name and key alone. CopyField is the way text reaches the fixed
 * arrays while each stays NUL-terminated.
 */
#include "DocumentRecord.h"
#include "ServerRequest.h"
#include <cstring>

DocumentRecord::DocumentRecord() = default;
DocumentRecord::~DocumentRecord() = default;

// Members are default-initialised before operator= runs, so its reset acts on an empty hit list
// here.
DocumentRecord::DocumentRecord(const DocumentRecord& other) { *this = other; }

DocumentRecord& DocumentRecord::operator=(const DocumentRecord& other) {
    // A record assigned to itself returns before the reset and so keeps its hit list.
    if (this == &other) return *this;
    memcpy(CollectionAddress, other.CollectionAddress, sizeof CollectionAddress);
    memcpy(CollectionName, other.CollectionName, sizeof CollectionName);
    memcpy(CollectionPath, other.CollectionPath, sizeof CollectionPath);
    memcpy(VdkVgwKey, other.VdkVgwKey, sizeof VdkVgwKey);
    memcpy(DocumentNumber, other.DocumentNumber, sizeof DocumentNumber);
    memcpy(DocumentRevision, other.DocumentRevision, sizeof DocumentRevision);
    memcpy(DocumentTitle, other.DocumentTitle, sizeof DocumentTitle);
    memcpy(DocumentFunction, other.DocumentFunction, sizeof DocumentFunction);
    memcpy(DocumentType, other.DocumentType, sizeof DocumentType);
    memcpy(ProductName, other.ProductName, sizeof ProductName);
    memcpy(SubmitterEMail, other.SubmitterEMail, sizeof SubmitterEMail);
    memcpy(LanguageCode, other.LanguageCode, sizeof LanguageCode);
    NumPages = other.NumPages;
    Score = other.Score;
    // The target's hit list is deleted; the source keeps its own.
    HitData.reset();
    return *this;
}

void DocumentRecord::FreeHitData() { HitData.reset(); }

bool SameDocument(const DocumentRecord& a, const DocumentRecord& b) {
    return strcmp(a.CollectionName, b.CollectionName) == 0 && strcmp(a.VdkVgwKey, b.VdkVgwKey) == 0;
}

void CopyField(char* field, size_t width, const char* text) {
    if (width == 0) return;
    size_t n = text ? strlen(text) : 0;
    // Example: width 4 and text "abcdef" give n = 3 and a field of "abc" plus NUL; a null text
    // gives an empty field.
    if (n > width - 1) n = width - 1;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
}
