// Helpers of the function-table entries.
//
// An entry body is ordinary C++: it throws EntryError (or runs out of memory) where the viewer
// raises an error. RunEntry catches that, lets every object of the body be destroyed, and only
// then raises the viewer error, which jumps to the plug-in's handler: no C++ object is alive
// between the raise and the handler's frame.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "docmodel.h"
#include "pluginhost.h"
#include "viewerdocument.h"

namespace viewer {
namespace entries {

struct EntryError {
    int32_t code;
};

[[noreturn]] inline void Fail(int32_t code) { throw EntryError{code}; }

inline PluginHost& Host() { return *PluginHost::Current(); }

template <class R, class F>
R RunEntry(F&& body) {
    int32_t code = 0;
    R result{};
    try {
        result = body();
    } catch (const EntryError& e) {
        code = e.code ? e.code : VP_ERR_GENERAL;
    } catch (const std::bad_alloc&) {
        code = VP_ERR_NO_MEMORY;
    } catch (...) {
        code = VP_ERR_GENERAL;
    }
    if (code) Host().Raise(code);
    return result;
}

template <class F>
void RunVoidEntry(F&& body) {
    RunEntry<int>([&] {
        body();
        return 0;
    });
}

// The live object of a handle, or the viewer error for a bad handle.
template <class T>
std::shared_ptr<T> Need(const void* handle, ObjectKind kind) {
    if (!handle) Fail(VP_ERR_BAD_PARAMETER);
    std::shared_ptr<T> object = Host().handles.Find<T>(reinterpret_cast<uintptr_t>(handle), kind);
    if (!object) Fail(VP_ERR_BAD_OBJECT);
    return object;
}

// The open document a document handle (of the given kind) stands for.
inline std::shared_ptr<ViewerDocument> NeedDocument(const void* handle, ObjectKind kind) {
    std::shared_ptr<ViewerDocument> doc = Need<DocumentFacet>(handle, kind)->document();
    if (!doc || !doc->model()) Fail(VP_ERR_BAD_OBJECT);
    return doc;
}

// The model an object of a document belongs to; the viewer error once the document closed.
inline DocumentModel& OwnerOf(DocumentModel* owner) {
    if (!owner) Fail(VP_ERR_BAD_OBJECT);
    return *owner;
}

template <class H>
H HandleOf(const std::shared_ptr<HostObject>& object) {
    return Host().HandleOf<H>(object);
}

template <class H>
H FacetHandle(const std::shared_ptr<ViewerDocument>& doc, ObjectKind kind) {
    return doc ? Host().HandleOf<H>(doc->Facet(kind)) : nullptr;
}

// Copies text into a caller's buffer of size bytes (at most size bytes, with the terminating
// zero when there is room); the number of bytes copied, or the text's length for no buffer.
int32_t CopyText(const std::string& text, char* buffer, int32_t size);

// The text of an atom, or the viewer error for an atom never made.
const char* NeedAtomText(VpAtom atom);

using EntryList = std::vector<std::pair<uint32_t, VpProc>>;
EntryList CoreEntries();
EntryList SupportEntries();
EntryList CosEntries();
EntryList PDModelEntries();
EntryList ViewEntries();
EntryList WinEntries();

#define VP_IMPL(table, name) {Vp##table##Sel_##name, reinterpret_cast<VpProc>(&name)}

} // namespace entries
} // namespace viewer
