// Base of the automation objects that stand for one document (its window, the document, its
// page view): they keep the document, which outlives its window while they are held.
#pragma once
#include "dispatchobject.h"

namespace viewer {

class DocumentObject : public DispatchObject {
protected:
    DocumentObject(ViewerSession& session, const DispatchMember* members, size_t memberCount,
                   DocumentPtr doc)
        : DispatchObject(session, members, memberCount), doc_(std::move(doc)) {}
    DocumentPtr doc_;
};

} // namespace viewer
