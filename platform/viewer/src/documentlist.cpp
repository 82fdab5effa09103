/*
 * Keeps the open documents in opening order, with a weak pointer to the active one. Add makes the
 * newest document active. Remove picks the last remaining document when the active one is removed
 * or has already expired. FindByPath compares paths without regard to case.
 */
#include "documentlist.h"

#include <windows.h>

namespace viewer {

void DocumentList::Add(const DocumentPtr& doc) {
    docs_.push_back(doc);
    active_ = doc;
}

void DocumentList::Remove(const ViewerDocument* doc) {
    for (auto it = docs_.begin(); it != docs_.end(); ++it) {
        if (it->get() == doc) {
            docs_.erase(it);
            break;
        }
    }
    DocumentPtr active = active_.lock();
    // Example: with A, B and C open and B active, removing B makes C active, while removing A
    // leaves B active.
    if (!active || active.get() == doc) {
        if (docs_.empty()) active_.reset();
        else active_ = docs_.back();
    }
}

DocumentPtr DocumentList::At(long index) const {
    // An out-of-range index gives null.
    if (index < 0 || (size_t)index >= docs_.size()) return nullptr;
    return docs_[(size_t)index];
}

void DocumentList::SetActive(const ViewerDocument* doc) {
    // A document not in the list leaves the active one unchanged.
    for (const auto& d : docs_)
        if (d.get() == doc) active_ = d;
}

DocumentPtr DocumentList::FindByPath(const std::string& path) const {
    for (const auto& d : docs_)
        if (lstrcmpiA(d->path().c_str(), path.c_str()) == 0) return d;
    return nullptr;
}

} // namespace viewer
