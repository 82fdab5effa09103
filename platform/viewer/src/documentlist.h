// The documents open in the viewer, in the order they were opened, and the active one. Shared by
// the document windows and the automation objects; used on the viewer's one thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "viewerdocument.h"

namespace viewer {

using DocumentPtr = std::shared_ptr<ViewerDocument>;

class DocumentList {
public:
    void Add(const DocumentPtr& doc);
    // Takes the document out of the list; the active document falls to the one opened last.
    void Remove(const ViewerDocument* doc);
    size_t Count() const { return docs_.size(); }
    // The document at index (from 0); null when there is none.
    DocumentPtr At(long index) const;
    DocumentPtr Active() const { return active_.lock(); }
    void SetActive(const ViewerDocument* doc);
    // The open document of that full path, without regard to case; null when there is none.
    DocumentPtr FindByPath(const std::string& path) const;

private:
    std::vector<DocumentPtr> docs_;
    std::weak_ptr<ViewerDocument> active_;
};

} // namespace viewer
