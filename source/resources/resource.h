// Resource ids of the program and its language libraries. Numbers are fixed by the system.
#pragma once

#define IDS_ACROBAT_READER_EXE 503   // "AcroRd32.exe": the free reader's program file

// Requests: the program's own string table (service names, transport, request formats).
#define IDS_SERVICE_PDFSRV          506   // "pdfsrv"
#define IDS_SERVICE_BILLING         507   // "billing"
#define IDS_SERVICE_VERITYSRV       509   // "veritysrv"
#define IDS_TRANSPORT_TCP           511   // "tcp"
#define IDS_REQ_SERVER_MESSAGE      512   // "5203;"
#define IDS_REQ_DOCUMENT_BYTES      520   // "5151;%s%s;%ld-%ld;;;;;;"
#define IDS_REQ_PAGE_OCCURRENCES    521   // "5305;1;%s;%s;;HTML;;;0;;%s"
#define IDS_REQ_WORD_LIST           522   // "5304;%d;%s;MISC;HTML;;;0;;%s*%s"
#define IDS_REQ_SERVER_VERSION      525   // "5204;"
#define IDS_REQ_COLLECTIONS         527   // "5230;%s;%s;"
#define IDS_REQ_LOGIN               528   // "5223;%s;%s;"
#define IDS_REQ_HIGHLIGHT           539   // "5250;1;%s;%s;MISC;PLAIN;;;0;;%s"
#define IDS_COLLECT_FOLDER          542   // "collect"
#define IDS_REQ_DOCUMENT_OPENED     569   // "5206;%s;%s;%s;%s;"
#define IDS_REQ_DOCUMENT_INFO       573   // "5301;1;%s;%s;MISC;HTML;1;1;4;NumPages;..."
#define IDS_REQ_COLLECTIONS_TITLED  580   // "5270;%s;%s;"

// Requests: messages of the language resource library.
#define IDS_ERR_NO_CONNECTION       5004  // Retry/Cancel: the document server cannot be reached
#define IDS_ERR_NO_HEADER_MEMORY    5029  // %s source file, %d line
#define IDS_ERR_LOCAL_READ          5086  // %s file path
#define IDS_ERR_LOCAL_REQUEST       5087  // %s request text
#define IDS_ERR_LOCAL_OPEN          5088  // %s file path
#define IDS_ERR_COLLECTION_LIST     5090  // the local collection list holds no collection
#define IDS_ERR_DRIVE_NOT_READY     5131  // OK/Cancel: the library's drive is not ready
#define IDS_ERR_NO_LIBRARY_FOLDER   5132  // %s RootPath
#define IDS_ERR_NO_REPLY            5135  // Retry/Cancel: no reply within the time-out
// Windows Sockets errors are shown through the entry whose number is the error code (10000 up).
#define IDS_WSAECONNRESET           10054
