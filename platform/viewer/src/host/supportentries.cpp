// "AcroSupport": error texts, replacing entries, file paths.
#include <cstdlib>
#include <cstring>

#include "entries.h"

namespace viewer {
namespace entries {
namespace {

// Builds the text from two parts of the code. The low 16 bits pick the message, and
// VP_ERROR_SYSTEM adds a prefix only for system 1 or 2. A number with no case of its own falls
// back to its decimal value, so low bits of 77 give "Error 77".
std::string ErrorText(int32_t code) {
    const uint32_t system = VP_ERROR_SYSTEM(code);
    const int32_t number = code & 0xffff;
    std::string text;
    switch (number) {
    case VP_ERR_GENERAL: text = "An unspecified error occurred"; break;
    case VP_ERR_NO_MEMORY: text = "Out of memory"; break;
    case VP_ERR_BAD_PARAMETER: text = "Bad parameter"; break;
    case VP_ERR_NOT_FOUND: text = "Not found"; break;
    case VP_ERR_BAD_OBJECT: text = "The object is not valid"; break;
    default: text = "Error " + std::to_string(number); break;
    }
    if (system == 1) text = "Document: " + text;
    else if (system == 2) text = "Printing: " + text;
    return text;
}

char* VPAPI GetErrorString(int32_t errorCode, char* buffer, int32_t size) {
    return RunEntry<char*>([&] {
        if (!buffer || size <= 0) Fail(VP_ERR_BAD_PARAMETER);
        std::string text = ErrorText(errorCode);
        // The copy is cut to size - 1 characters so that the terminating zero always fits. A
        // 13-character text with size 8 copies 7 characters plus the zero, and size 1 yields an
        // empty string.
        size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size) - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return buffer;
    });
}

// The replacement must be a callback the host made; it is the procedure of that callback that goes
// into the table. The entry it displaces is kept under the callback so that GetPrevEntry can
// return it later, and a later replacement through the same callback overwrites what was kept.
void VPAPI ReplaceEntry(VpTable table, uint32_t selector, VpCallback replacement, int32_t /*flags*/) {
    RunVoidEntry([&] {
        // Only tables the viewer handed out, selectors inside them, callbacks it made; the
        // frame entries of "Core" stay the viewer's.
        const std::string* name = Host().tables.NameOf(table);
        void* proc = Host().CallbackProc(replacement);
        if (!name || *name == VP_TABLE_CORE || !proc) Fail(VP_ERR_BAD_PARAMETER);
        VpProc previous = nullptr;
        if (!Host().tables.Replace(table, selector, reinterpret_cast<VpProc>(proc), &previous))
            Fail(VP_ERR_BAD_PARAMETER);
        Host().RememberReplaced(replacement, previous);
    });
}

VpProc VPAPI GetPrevEntry(VpCallback replacement) {
    return RunEntry<VpProc>([&] {
        // ReplacedBy finds nothing for a callback never passed to ReplaceEntry, and that case
        // becomes VP_ERR_NOT_FOUND rather than a null procedure.
        VpProc previous = Host().ReplacedBy(replacement);
        if (!previous) Fail(VP_ERR_NOT_FOUND);
        return previous;
    });
}

char* VPAPI FileGetDisplayPath(VpFile file) {
    return RunEntry<char*>([&] {
        std::shared_ptr<ViewerDocument> doc = NeedDocument(file, ObjectKind::File);
        const std::string& path = doc->path();
        // The path is copied with its terminating zero into malloc'd memory. It is then entered in
        // handedTexts so that FileSysReleaseText accepts exactly this pointer and frees it with
        // free.
        char* text = static_cast<char*>(std::malloc(path.size() + 1));
        if (!text) Fail(VP_ERR_NO_MEMORY);
        std::memcpy(text, path.c_str(), path.size() + 1);
        Host().handedTexts.insert(text);
        return text;
    });
}

VpFileSys VPAPI FileGetFileSys(VpFile file) {
    return RunEntry<VpFileSys>([&] {
        return FacetHandle<VpFileSys>(NeedDocument(file, ObjectKind::File), ObjectKind::FileSys);
    });
}

void VPAPI FileSysReleaseText(VpFileSys fileSys, char* text) {
    RunVoidEntry([&] {
        Need<DocumentFacet>(fileSys, ObjectKind::FileSys);
        // A text the viewer did not hand out is refused, never freed.
        auto it = Host().handedTexts.find(text);
        if (it == Host().handedTexts.end()) Fail(VP_ERR_BAD_PARAMETER);
        // The set entry is erased before the memory is freed, so the set never holds a freed
        // pointer. A second release of the same text finds nothing and fails instead of freeing
        // twice.
        Host().handedTexts.erase(it);
        std::free(text);
    });
}

} // namespace

// These are the selector and function pairs of the support table.
EntryList SupportEntries() {
    return {VP_IMPL(Support, GetErrorString), VP_IMPL(Support, ReplaceEntry), VP_IMPL(Support, GetPrevEntry),
            VP_IMPL(Support, FileSysReleaseText), VP_IMPL(Support, FileGetDisplayPath),
            VP_IMPL(Support, FileGetFileSys)};
}

} // namespace entries
} // namespace viewer
