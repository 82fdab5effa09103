// The indexes this process has opened, kept a short while for the next opening of the same
// collection.
//
// Opening an index costs a file, a mapping and a view (each a round trip to the system under
// Wine), page tables for the view, and the checks of its tables; a program that sends one
// request after another pays that once. An index is taken again only while its file is the one
// that was opened (same size, write and creation time, read from the path without opening it);
// a collection built again is opened anew, and the old view goes once no search holds it. An
// index unused for a couple of seconds is let go, so that a collection left alone is not held
// open; at most a few are kept at a time.
#pragma once
#include <memory>
#include <string>
#include "IndexReader.h"

namespace searchkit {

// The index of the folder: the kept one while its file has not changed, else opened and kept.
std::shared_ptr<IndexReader> OpenCachedIndex(const std::string& folder, IndexReader::OpenResult* result);
// The kept index of the folder while its file has not changed, or null.
std::shared_ptr<IndexReader> FindCachedIndex(const std::string& folder);

}  // namespace searchkit
