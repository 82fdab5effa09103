// "Core": exception frames, atoms, callbacks and the tables themselves.
#include <cstring>

#include "entries.h"

namespace viewer {
namespace entries {
namespace {

// Raise jumps at once: it runs no C++ object that could be skipped.
void VPAPI Raise(int32_t errorCode) {
    Host().Raise(errorCode);
}

void VPAPI PushFrame(VpExceptionFrame* frame) {
    // A null frame raises VP_ERR_BAD_PARAMETER directly through the host, without RunEntry.
    if (!frame) Host().Raise(VP_ERR_BAD_PARAMETER);
    Host().PushFrame(frame);
}

void VPAPI PopFrame() {
    Host().PopFrame();
}

int32_t VPAPI GetExceptionErrorCode() {
    return Host().LastError();
}

VpAtom VPAPI AtomFromString(const char* text) {
    return RunEntry<VpAtom>([&] {
        // A null text raises VP_ERR_BAD_PARAMETER here instead of getting atom 0.
        if (!text) Fail(VP_ERR_BAD_PARAMETER);
        VpAtom atom = Host().atoms.FromString(text);
        // Text is not null here, so 0 means the table is full; that is reported as
        // VP_ERR_NO_MEMORY.
        if (!atom) Fail(VP_ERR_NO_MEMORY);
        return atom;
    });
}

const char* VPAPI StringFromAtom(VpAtom atom) {
    // Atom 0, or an atom never made, raises VP_ERR_BAD_PARAMETER through NeedAtomText.
    return RunEntry<const char*>([&] { return NeedAtomText(atom); });
}

VpCallback VPAPI NewCallback(VpExtension extension, void* proc) {
    return RunEntry<VpCallback>([&] {
        // Both a non-null procedure and a known extension are needed before the host makes the
        // callback.
        if (!proc || !Host().IsExtension(extension)) Fail(VP_ERR_BAD_PARAMETER);
        return Host().NewCallback(extension, proc);
    });
}

VpTable VPAPI GetTable(VpAtom name, uint32_t version) {
    return HostGetTable(name, version);
}

} // namespace

const char* NeedAtomText(VpAtom atom) {
    const char* text = Host().atoms.ToString(atom);
    if (!text) Fail(VP_ERR_BAD_PARAMETER);
    return text;
}

// For "abc": size 10 copies 3 bytes and a zero and returns 3; size 3 copies 3 bytes without a zero
// and returns 3; size 0 returns 0; a null buffer returns 3.
int32_t CopyText(const std::string& text, char* buffer, int32_t size) {
    if (!buffer) return static_cast<int32_t>(text.size());
    if (size <= 0) return 0;
    size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size);
    std::memcpy(buffer, text.data(), n);
    if (n < static_cast<size_t>(size)) buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

// Each VP_IMPL pairs a Core selector with its implementation, and FunctionTables::Add places it in
// the table.
EntryList CoreEntries() {
    return {VP_IMPL(Core, Raise), VP_IMPL(Core, PushFrame), VP_IMPL(Core, PopFrame),
            VP_IMPL(Core, GetExceptionErrorCode), VP_IMPL(Core, AtomFromString), VP_IMPL(Core, StringFromAtom),
            VP_IMPL(Core, NewCallback), VP_IMPL(Core, GetTable)};
}

} // namespace entries
} // namespace viewer
