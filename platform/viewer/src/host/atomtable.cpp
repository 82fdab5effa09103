/*
 * Maps texts to atoms and back: FromString returns the existing atom or appends the text, so atom
 * n is texts_[n - 1].
 */
#include "atomtable.h"

namespace viewer {

uint16_t AtomTable::FromString(const char* text) {
    if (!text) return 0;
    auto it = atoms_.find(text);
    if (it != atoms_.end()) return it->second;
    // Stops at 65535 texts so that an atom fits in 16 bits and never wraps to 0.
    if (texts_.size() >= 0xffff) return 0;
    texts_.emplace_back(text);
    uint16_t atom = static_cast<uint16_t>(texts_.size());
    atoms_.emplace(texts_.back(), atom);
    return atom;
}

const char* AtomTable::ToString(uint16_t atom) const {
    if (atom == 0 || atom > texts_.size()) return nullptr;
    return texts_[atom - 1].c_str();
}

} // namespace viewer
