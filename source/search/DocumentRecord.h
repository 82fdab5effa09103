// DocumentRecord: the fixed-size record of one listed document. Text fields end with a NUL
// within their width. The browser view's record owns HitData; copies clear it.
#pragma once
#include <cstdint>

class CServerRequest;

struct DocumentRecord {
    char CollectionAddress[16];
    char CollectionName[100];
    char CollectionPath[260];
    char VdkVgwKey[100];
    char DocumentNumber[30];
    char DocumentRevision[30];
    char DocumentTitle[100];
    char DocumentFunction[100];
    char DocumentType[100];
    char ProductName[100];
    char SubmitterEMail[100];
    char LanguageCode[100];
    int32_t NumPages;
    float Score;
    CServerRequest* HitData;

    // Deletes the hit list when there is one.
    void FreeHitData();
};
