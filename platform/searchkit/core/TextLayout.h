// Splits a document body into words, sentences, paragraphs and pages.
// Pages are separated by a form feed, paragraphs by a blank line, sentences end in ".", "!" or
// "?"; a word is a run of ASCII letters and digits. A page or paragraph break also ends the
// sentence. The words point into the body, which must outlive the layout.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace searchkit {

struct TextLayout {
    std::vector<std::string_view> words;
    std::vector<uint32_t> pageWords;        // words on each page
    std::vector<uint32_t> sentenceStarts;   // offset of the first word of each sentence
    std::vector<uint32_t> paragraphStarts;  // offset of the first word of each paragraph
};

TextLayout LayoutText(std::string_view body);

inline bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

inline char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

}  // namespace searchkit
