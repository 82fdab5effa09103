// The query of the browser's four-row search form, in the search engine's query language.
// The view reads its controls into a FormQueryInput and calls BuildFormQuery; tessform.exe
// calls the same function with the rows of its command line.
#pragma once
#include "framework.h"

// The localised words of the form's choices, as its combo boxes show them.
struct FormQueryWords {
    CString fullText, title, number;   // strings 5187, 5188, 5189
    CString andWord, orWord, nearWord; // strings 552, 553, 554
    // The words of the current resource module's string table.
    static FormQueryWords Load();
};

struct FormQueryInput {
    CString terms[4];        // rows 1 to 4
    CString fields[4];       // each row's field word
    CString connectors[3];   // the words between rows 1-2, 2-3 and 3-4
    int multiSearchWords = 0;  // MultiSearchWords: 1 paragraph, 2 sentence, 3 phrase, else plain AND
    CString nearDistance;      // IsNear
    CString categoryFilter;    // the category filter's text, empty for none
};

struct FormQuery {
    enum Status { Query, Empty, Refused };
    Status status = Empty;
    CString text;   // the query; empty unless status is Query
};

FormQuery BuildFormQuery(const FormQueryInput& input, const FormQueryWords& words);

// The pieces that the form and the query line write alike.
// The proximity word of a MultiSearchWords mode (1 paragraph, 2 sentence, 3 phrase), else null.
const char* ProximityWord(int mode);
enum class TermField { FullText, Title, Number, Unknown };
// Appends one term: a wildcard term (one that begins with "*", or ends with it and holds no
// blank) gets "*" at its other end too; full text "<MANY>term", title and number a filter on
// their field. A field the query line could not name gives the term and ")".
void AppendTermQuery(CString& q, const CString& term, TermField field);
// Joins the category filter to the query written so far ("(" and its terms; emitted when a
// term was written), the terms closed in parentheses of their own so that the filter narrows
// all of them; closes the query and tells what became of it.
FormQuery FinishQuery(CString q, bool emitted, const CString& categoryFilter);

// Tells the user that the form's terms make a query that cannot be searched.
void ReportQueryRefused();
