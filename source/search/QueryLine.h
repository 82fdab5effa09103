// The query line: one line of terms, each followed by a field label and joined by connector
// words, all in the user-interface language ("engine In Text AND manual In Title"). The line is
// split into terms, labels and connectors and written as a query of the same language as the
// form's. The query line's combo box and tessform.exe both call these functions.
#pragma once
#include "framework.h"
#include "FormQuery.h"

// The keyword lists of the query line, upper-cased, in the order of their strings.
struct QueryKeywords {
    CStringArray connectors;        // AND, OR, NEAR
    CStringArray connectorsNoNear;  // AND, OR
    CStringArray fieldLabels;       // full text, title, document number
    static QueryKeywords FromWords(const FormQueryWords& words);
};

// The earliest occurrence at or after start of any keyword of the list (a plain substring, any
// letter case; the first of the list wins a tie): start becomes its position and index its
// place in the list. False, with index -1 and start unchanged, when there is none.
bool FindFirstKeyword(const CStringArray& keywords, const CString& text, int& start, int& index);

// Splits a line: terms (blanks trimmed), the upper-cased label behind each, and the upper-cased
// connector in front of each (the first element of connectors is empty).
void SplitQueryLine(const CString& line, const CStringArray& fieldLabels, const CStringArray& connectorWords,
                    CStringArray& terms, CStringArray& labels, CStringArray& connectors);

// 1 when the line's parentheses balance in number, every term has its label and no term holds
// a label or connector word (as a substring, any case); else 0.
int ValidateQueryLine(const CString& line, const CStringArray& fieldLabels, const CStringArray& connectorWords);

struct LineQueryInput {
    CString line;
    int multiSearchWords = 0;  // MultiSearchWords
    CString nearDistance;      // IsNear
    CString categoryFilter;    // the category filter's text, empty for none
};

// The query of a line; Empty for a line without terms, Refused when a term broke the query's
// parentheses ("()" in it).
FormQuery BuildLineQuery(const LineQueryInput& input, const FormQueryWords& words);

// True when the line has a term that searches the full text (a term labelled so, or the last
// term without a label).
bool LineHasTextTerms(const CString& line, const FormQueryWords& words);
