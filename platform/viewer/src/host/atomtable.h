// The viewer's atoms: 16-bit numbers that stand for texts. The same text always gets the same
// atom; 0 is no atom. Texts are compared exactly (case matters), as PDF names are.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace viewer {

class AtomTable {
public:
    // The atom of text, made on first use; 0 when every atom is taken or text is null.
    uint16_t FromString(const char* text);
    // The text of an atom; null for 0 or an atom never made. The text lives as long as the table.
    const char* ToString(uint16_t atom) const;

private:
    std::deque<std::string> texts_;   // atom n is texts_[n - 1]; a deque keeps the texts in place
    std::unordered_map<std::string, uint16_t> atoms_;
};

} // namespace viewer
