/*
 * Splits a query line into terms, field labels and connectors by searching for keyword strings,
 * checks a line, and turns it into a query. FromWords upper-cases the interface words into the
 * keyword lists, and SplitQueryLine searches the line for them through FindFirstKeyword.
 * ValidateQueryLine and LineHasTextTerms reuse that split. BuildLineQuery maps each label to a
 * field and each connector to an operator, then hands the text to FinishQuery. Matching is a plain
 * substring search on the upper-cased line, so a keyword inside a longer word also counts.
 */
#include "QueryLine.h"

QueryKeywords QueryKeywords::FromWords(const FormQueryWords& words) {
    QueryKeywords k;
    // Connectors keep the order AND, OR, NEAR, and connectorsNoNear leaves out only the NEAR word.
    for (const CString* w : {&words.andWord, &words.orWord, &words.nearWord}) {
        CString upper = *w;
        upper.MakeUpper();
        k.connectors.Add(upper);
        if (w != &words.nearWord) k.connectorsNoNear.Add(upper);
    }
    for (const CString* w : {&words.fullText, &words.title, &words.number}) {
        CString upper = *w;
        upper.MakeUpper();
        k.fieldLabels.Add(upper);
    }
    return k;
}

bool FindFirstKeyword(const CStringArray& keywords, const CString& text, int& start, int& index) {
    CString upper = text;
    upper.MakeUpper();
    index = -1;
    int found = -1;
    for (INT_PTR i = 0; i < keywords.GetSize(); ++i) {
        // A word that is missing from the string table matches nowhere.
        if (keywords[i].IsEmpty()) continue;
        // Example: keywords {"AND", "OR"} in "A OR B AND C" from 0 find OR at 2 and AND at 7, so
        // index becomes 1 and start becomes 2. The strict < keeps the earlier keyword on a tie.
        int at = upper.Find(keywords[i], start);
        if (at >= 0 && (found < 0 || at < found)) {
            found = at;
            index = (int)i;
        }
    }
    if (index < 0) return false;
    start = found;
    return true;
}

void SplitQueryLine(const CString& line, const CStringArray& fieldLabels, const CStringArray& connectorWords,
                    CStringArray& terms, CStringArray& labels, CStringArray& connectors) {
    terms.RemoveAll();
    labels.RemoveAll();
    connectors.RemoveAll();
    // The leading empty entry makes connectors[i] the connector in front of terms[i].
    connectors.Add("");
    int p = 0;
    while (p < line.GetLength()) {
        int f = p, label = -1;
        // With no label left, the remaining text becomes an unlabelled last term, so terms ends up
        // one longer than labels.
        if (!FindFirstKeyword(fieldLabels, line, f, label)) {
            CString rest = line.Mid(p);
            terms.Add(rest.Trim());
            return;
        }
        // The term ends one character before its label: the blank that should stand there.
        CString term = f - 1 > p ? line.Mid(p, f - 1 - p) : CString();
        terms.Add(term.Trim());
        labels.Add(fieldLabels[label]);
        p = f + fieldLabels[label].GetLength();
        // The connector search starts right after the label, so any text between the label and the
        // next connector is dropped.
        int g = p, connector = -1;
        // Without a connector the rest of the line is not read.
        if (!FindFirstKeyword(connectorWords, line, g, connector)) return;
        connectors.Add(connectorWords[connector]);
        p = g + connectorWords[connector].GetLength();
    }
}

int ValidateQueryLine(const CString& line, const CStringArray& fieldLabels, const CStringArray& connectorWords) {
    // Only the counts of parentheses are compared, so ")(" passes this check.
    int open = 0, close = 0;
    for (int i = 0; i < line.GetLength(); ++i) {
        if (line[i] == '(') ++open;
        else if (line[i] == ')') ++close;
    }
    if (open != close) return 0;
    CStringArray terms, labels, connectors;
    SplitQueryLine(line, fieldLabels, connectorWords, terms, labels, connectors);
    // An unlabelled last term makes the sizes differ, so the line fails.
    if (labels.GetSize() != terms.GetSize()) return 0;
    for (INT_PTR t = 0; t < terms.GetSize(); ++t) {
        CString term = terms[t];
        term.MakeUpper();
        // Any label or connector word left inside a term, as a substring, fails the line.
        for (const CStringArray* list : {&fieldLabels, &connectorWords})
            for (INT_PTR k = 0; k < list->GetSize(); ++k)
                if (!(*list)[k].IsEmpty() && term.Find((*list)[k]) >= 0) return 0;
    }
    return 1;
}

FormQuery BuildLineQuery(const LineQueryInput& input, const FormQueryWords& words) {
    try {
        QueryKeywords keywords = QueryKeywords::FromWords(words);
        CStringArray terms, labels, connectors;
        SplitQueryLine(input.line, keywords.fieldLabels, keywords.connectors, terms, labels, connectors);
        // The last term may go without its label: it searches the full text.
        if (labels.GetSize() < terms.GetSize()) labels.Add(words.fullText);

        auto fieldOf = [&](INT_PTR i) {
            const CString& label = labels[i];
            if (label.CompareNoCase(words.fullText) == 0) return TermField::FullText;
            if (label.CompareNoCase(words.title) == 0) return TermField::Title;
            if (label.CompareNoCase(words.number) == 0) return TermField::Number;
            return TermField::Unknown;
        };

        CString q = "(";
        bool emitted = false;
        const INT_PTR n = terms.GetSize();
        // Hyphens in terms are written as blanks.
        for (INT_PTR i = 0; i < n; ++i) terms[i].Replace('-', ' ');
        const char* proximity = ProximityWord(input.multiSearchWords);
        for (INT_PTR i = 0; i < n; ++i) {
            if (!terms[i].IsEmpty()) {
                emitted = true;
                AppendTermQuery(q, terms[i], fieldOf(i));
            }
            // A connector is written only before a non-empty term, after something has been
            // emitted, and when the line had one. For terms "a", "", "b", nothing follows "a", and
            // the connector in front of "b" joins them.
            if (i + 1 >= n || terms[i + 1].IsEmpty() || !emitted || i + 1 >= connectors.GetSize()) continue;
            const CString& connector = connectors[i + 1];
            if (connector.CompareNoCase(words.andWord) == 0) {
                // AND between two full-text terms becomes the proximity word when ProximityWord
                // returns one; otherwise it becomes " AND ".
                bool bothFullText = fieldOf(i) == TermField::FullText && fieldOf(i + 1) == TermField::FullText;
                q += (proximity && bothFullText) ? proximity : " AND ";
            } else if (connector.CompareNoCase(words.orWord) == 0) {
                q += " OR ";
            } else if (connector.CompareNoCase(words.nearWord) == 0) {
                // For example, nearDistance "5" gives "<NEAR/5> ". A connector matching none of
                // the three words adds nothing.
                q += "<NEAR/" + input.nearDistance + "> ";
            }
        }
        return FinishQuery(q, emitted, input.categoryFilter);
    } catch (...) {
        // Any exception yields a default-constructed FormQuery.
        return FormQuery();
    }
}

bool LineHasTextTerms(const CString& line, const FormQueryWords& words) {
    QueryKeywords keywords = QueryKeywords::FromWords(words);
    CStringArray terms, labels, connectors;
    SplitQueryLine(line, keywords.fieldLabels, keywords.connectors, terms, labels, connectors);
    for (INT_PTR i = 0; i < terms.GetSize(); ++i) {
        if (terms[i].IsEmpty()) continue;
        // The first non-empty term that carries the full-text label, or has no label at all, gives
        // true.
        if (i >= labels.GetSize() || labels[i].CompareNoCase(words.fullText) == 0) return true;
    }
    return false;
}
