// What a user does to an open document by hand (bookmarks, notes, closing), and what the
// document holds, as text: the automation server's test members use them. Plug-ins hear of the
// changes as they would of the user's.
#pragma once
#include <string>

#include "docmodel.h"
#include "viewersession.h"

namespace viewer {

// A new bookmark titled title leading to page, the last child of the bookmark at
// pre-order index parent (0: the root). False for a closed document, a page outside it or no
// bookmark at that index.
bool AddBookmark(ViewerSession& session, const DocumentPtr& doc, const std::wstring& title, int page, int parent);
// Retitles the bookmark at pre-order index (from 1); plug-ins hear that its title changed.
bool RenameBookmark(ViewerSession& session, const DocumentPtr& doc, int index, const std::wstring& title);
bool DeleteBookmark(ViewerSession& session, const DocumentPtr& doc, int index);
// A new text note on page, its rectangle in points; plug-ins hear that it was made.
bool AddTextNote(ViewerSession& session, const DocumentPtr& doc, int page, const std::wstring& text,
                 const std::wstring& title, const FixedRect& rect);
// Closes the document as its window's close button does.
bool CloseByUser(ViewerSession& session, const DocumentPtr& doc);

// "LEVEL\tPAGE\tOPEN\tTITLE\n" per bookmark in pre-order, the root left out; titles in full.
std::wstring BookmarkListing(const DocumentModel& model);
// "SUBTYPE\tLEFT\tTOP\tRIGHT\tBOTTOM\tOPEN\tTITLE\tTEXT\n" per annotation of page.
std::wstring AnnotationListing(const DocumentModel& model, int page);

} // namespace viewer
