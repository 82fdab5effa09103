// DocumentRecord: one listed document, as the result list shows it and as opening it needs it.
// Text fields are fixed arrays that always end with a NUL within their width. The record owns
// its hit list (an executed hit-list request) once the viewer road has fetched one; a copy never
// takes the hit list along, so only the browser view's record owns it.
#pragma once
#include "framework.h"
#include <memory>

class CServerRequest;

struct DocumentRecord {
    char CollectionAddress[16] = {};
    char CollectionName[100] = {};
    char CollectionPath[260] = {};
    char VdkVgwKey[100] = {};
    char DocumentNumber[30] = {};
    char DocumentRevision[30] = {};
    char DocumentTitle[100] = {};
    char DocumentFunction[100] = {};
    char DocumentType[100] = {};
    char ProductName[100] = {};
    char SubmitterEMail[100] = {};
    char LanguageCode[100] = {};
    int32_t NumPages = 0;
    float Score = 0.0f;
    std::unique_ptr<CServerRequest> HitData;

    DocumentRecord();
    ~DocumentRecord();
    // Copies every field but the hit list, which stays with the original.
    DocumentRecord(const DocumentRecord& other);
    DocumentRecord& operator=(const DocumentRecord& other);

    // Deletes the hit list, when there is one.
    void FreeHitData();
};

// Whether both records stand for the same document: the same collection and key (the other
// fields, and the hit list, may differ between a listed record and its copy).
bool SameDocument(const DocumentRecord& a, const DocumentRecord& b);

// Copies at most width - 1 characters of text into a fixed field and terminates it.
void CopyField(char* field, size_t width, const char* text);
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
    CopyField(field, N, text);
}
