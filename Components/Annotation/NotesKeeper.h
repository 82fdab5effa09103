// Tessnotes32: the text notes users put on a document survive its closing. Every annotation
// created while the plug-in runs is marked new; the stored notes of each page shown are put back
// on it and the page queued as pending; the new notes of pending pages move into the table when
// more than 25 pages wait and when their document closes.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include "AnnotTable.h"
#include "fwstring.h"
#include "viewerplugin.h"

// Messages of the plug-in's string table.
enum NotesMessage : UINT {
    IDS_NOTES_ACTING_ON_ANNOTS = 1,
    IDS_NOTES_SLOT_LIMIT = 4,
    IDS_NOTES_THE_DATA = 5,
    IDS_NOTES_LOAD_ANNOTS = 6,
    IDS_NOTES_DB_NOT_CREATED = 7,
    IDS_NOTES_NOT_REMOVED = 9,
    IDS_NOTES_ANNOT_CREATED = 16,
    IDS_NOTES_PLUGIN_INIT = 17,
    IDS_NOTES_UNLOAD = 18,
    IDS_NOTES_EXCEPTION_INFO = 19,
    IDS_NOTES_NO_PATH = 20,
    IDS_NOTES_NO_PDF_ID = 22,
    IDS_NOTES_WRITING = 23,
    IDS_NOTES_RELEASING = 24,
    IDS_NOTES_ACQUIRING = 25,
    IDS_NOTES_GETTING_DOCUMENT = 27,
    IDS_NOTES_NOT_STORED = 32,
    IDS_NOTES_NOT_COMPACTED = 34,
    IDS_NOTES_TABLE_IN_USE = 35
};

typedef std::array<uint8_t, 5> CDocIdBytes;

// One visited page waiting to be stored; its page stays acquired until then.
struct PendingPage {
    VpPDPage page = nullptr;
    int32_t pageNumber = 0;
    CDocIdBytes id{};
    CFreeRows rows;   // the rows its load put back on the page
};

struct CNotesState {
    std::deque<PendingPage> pending;   // oldest first, all documents
    std::set<uint32_t> rowsOnPages;   // rows put back on a page and not stored again since
    CString annotPath, logPath;
    // The documents, by identifier, told since their opening that the table cannot be written.
    std::set<std::string> toldReadOnly;
    // A store of pages that failed was told; the next that fails is not, until one succeeds.
    bool toldNotStored = false;
};

CNotesState& NotesState();

// More than this many pending pages make a page change store the oldest ones.
const size_t kPendingLimit = 25;

// The viewer's alert: context + "  Exception info: " + the viewer's text for the error.
void AlertException(const char* context, int32_t errorCode);
// The viewer's alert of one of the plug-in's messages.
void AlertMessage(UINT messageId);
void AlertText(const char* text);
// One line in the log: the full entry, or the short one when the full one cannot be made (and,
// when given, a blank and the detail after the message).
void LogError(const char* context, UINT messageId, const std::string& detail = std::string());

// A table of the plug-in: the annotation table at its path, with the plug-in's free-row list.
class CNotesTable : public CAnnotDB {
public:
    CNotesTable();
};

// The page's stored notes put back on it, their rows kept in rows; the number of annotations
// it had before.
int32_t LoadPageAnnots(int32_t pageNumber, VpPDDoc doc, CNotesTable& table, CFreeRows& rows);
// The page's new notes moved into the table in place of the rows its load put back on it, in one
// step; once they are stored they leave the page. False when they could not be stored: the
// notes stored before are kept, the new ones stay on the page, and the user is told.
bool StorePageAnnots(VpPDPage page, CNotesTable& table, const CDocIdBytes& id, CFreeRows& rows);
// Stores the new notes of every pending page of the closing document in one step, and releases
// its pages.
void StorePendingPages(const CDocIdBytes& id, VpPDDoc doc);
// The page-view notification: loads the visible pages, stores old pending ones.
void PageChanged(VpPageView pageView, int32_t flags);
// The replaced close entry: stores the document's pending pages, then closes it unsaved.
VpBool CloseDocWithoutSave(VpAVDoc doc, VpBool noSave);
// Reads a document's 5 identifier bytes; false on a viewer error.
bool ReadIdBytes(VpPDDoc doc, CDocIdBytes* id);
