#include "TextLayout.h"

namespace searchkit {

TextLayout LayoutText(std::string_view body)
{
    TextLayout t;
    bool newSentence = true, newParagraph = true;
    uint32_t pageStart = 0;
    size_t i = 0, n = body.size();
    // A page that ends the body with nothing but blanks after its form feed is no page.
    size_t end = n;
    while (end > 0 && (body[end - 1] == ' ' || body[end - 1] == '\t' || body[end - 1] == '\r' ||
                       body[end - 1] == '\n'))
        --end;
    if (end > 0 && body[end - 1] == '\f') n = end - 1;

    bool lineBlank = true;  // the current line so far holds only blanks
    while (i < n) {
        char c = body[i];
        if (IsWordChar(c)) {
            size_t s = i;
            while (i < n && IsWordChar(body[i])) ++i;
            uint32_t at = uint32_t(t.words.size());
            if (newParagraph) t.paragraphStarts.push_back(at);
            if (newSentence || newParagraph) t.sentenceStarts.push_back(at);
            newSentence = newParagraph = false;
            t.words.push_back(body.substr(s, i - s));
            lineBlank = false;
            continue;
        }
        if (c == '.' || c == '!' || c == '?') {
            newSentence = true;
        } else if (c == '\f') {
            t.pageWords.push_back(uint32_t(t.words.size()) - pageStart);
            pageStart = uint32_t(t.words.size());
            newParagraph = true;
            lineBlank = true;
        } else if (c == '\n') {
            if (lineBlank) newParagraph = true;  // a blank line (or the first line) ends the paragraph
            lineBlank = true;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            lineBlank = false;
        }
        ++i;
    }
    t.pageWords.push_back(uint32_t(t.words.size()) - pageStart);
    return t;
}

}  // namespace searchkit
