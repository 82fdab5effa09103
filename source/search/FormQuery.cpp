/*
 * Turns the browser form's four rows into one query string in the engine's language.
 * BuildFormQuery copies the terms with hyphens made blanks and walks the rows in order. It writes
 * a connector before each non-empty term that follows a written one, then the term itself through
 * AppendTermQuery, chosen by the field word the row names. FinishQuery joins the category filter,
 * closes the outer parenthesis and sorts the result into a query, an empty form or a refusal. Rows
 * are matched by plain string equality against the words FormQueryWords::Load reads.
 */
#include "FormQuery.h"
#include "resource.h"

FormQueryWords FormQueryWords::Load() {
    FormQueryWords w;
    w.fullText.LoadString(IDS_FIELD_FULL_TEXT);
    w.title.LoadString(IDS_FIELD_TITLE);
    w.number.LoadString(IDS_FIELD_NUMBER);
    w.andWord.LoadString(IDS_CONNECTOR_AND);
    w.orWord.LoadString(IDS_CONNECTOR_OR);
    w.nearWord.LoadString(IDS_CONNECTOR_NEAR);
    return w;
}

// Modes outside 1 to 3 give null, and BuildFormQuery then joins AND rows with a plain " AND ".
const char* ProximityWord(int mode) {
    switch (mode) {
    case 1: return " <PARAGRAPH> ";
    case 2: return " <SENTENCE> ";
    case 3: return " <PHRASE> ";
    default: return nullptr;
    }
}

void AppendTermQuery(CString& q, const CString& term, TermField field) {
    if (term.IsEmpty()) return;
    bool startsWild = term[0] == '*';
    bool endsWild = term[term.GetLength() - 1] == '*';
    // A trailing "*" counts only in a single word: "abc*" becomes "*abc*", "*abc" becomes "*abc*",
    // but "ab c*" stays as typed.
    bool wildcard = startsWild || (endsWild && term.Find(' ') < 0);
    const char* lead = wildcard && !startsWild ? "*" : "";
    const char* trail = wildcard && !endsWild ? "*" : "";
    CString body = lead + term + trail;
    switch (field) {
    // The full-text operator stands between a leading wildcard and the term.
    case TermField::FullText: q += lead + CString("<MANY>") + term + trail; break;
    case TermField::Title: q += "<FILTER>(DocumentTitle <CONTAINS> " + body + ")"; break;
    case TermField::Number: q += "<FILTER>(DocumentNumber <CONTAINS> " + body + ")"; break;
    case TermField::Unknown: q += body + ")"; break;
    }
}

// q arrives as "(" and the terms, e.g. "(<MANY>pump"; with filter F it ends as "((<MANY>pump)
// <AND> F)", without one as "(<MANY>pump)", and with neither terms nor filter as "()".
FormQuery FinishQuery(CString q, bool emitted, const CString& categoryFilter) {
    if (!categoryFilter.IsEmpty()) {
        // Joined whenever a term was written: two operands never meet without an operator. The
        // terms go into parentheses of their own first: the engine binds <AND> tighter than OR,
        // and the filter must narrow every operand, not the last one only.
        if (emitted) q = "(" + q + ") <AND> ";
        q += categoryFilter;
    }
    q += ")";

    FormQuery result;
    if (q.Find("()") >= 0) {
        // "()" alone is the empty form; anywhere else a term broke the query's parentheses.
        result.status = (!emitted && categoryFilter.IsEmpty()) ? FormQuery::Empty : FormQuery::Refused;
        return result;
    }
    result.status = FormQuery::Query;
    result.text = q;
    return result;
}

FormQuery BuildFormQuery(const FormQueryInput& input, const FormQueryWords& words) {
    CString terms[4];
    bool anyTerm = false;
    for (int k = 0; k < 4; ++k) {
        // Copied so that hyphens can be made blanks; anyTerm records whether any row has text at
        // all.
        terms[k] = input.terms[k];
        if (!terms[k].IsEmpty()) {
            terms[k].Replace('-', ' ');
            anyTerm = true;
        }
    }

    CString q = "(";
    bool emitted = false;
    if (anyTerm) {
        const char* proximity = ProximityWord(input.multiSearchWords);
        for (int k = 0; k < 4; ++k) {
            // The connector is the one in the gap just before row k, even when the row above was
            // empty: with only rows 1 and 3 filled, the word between rows 2 and 3 joins them.
            if (k > 0 && emitted && !terms[k].IsEmpty()) {
                const CString& connector = input.connectors[k - 1];
                if (connector == words.andWord) {
                    // A proximity word replaces AND only when both this row and the row just above
                    // name full text.
                    bool bothFullText = input.fields[k - 1] == words.fullText && input.fields[k] == words.fullText;
                    q += (proximity && bothFullText) ? proximity : " AND ";
                } else if (connector == words.orWord) {
                    q += " OR ";
                } else if (connector == words.nearWord) {
                    // Example: a distance of "5" writes "<NEAR/5> ".
                    q += "<NEAR/" + input.nearDistance + "> ";
                }
            }
            if (terms[k].IsEmpty()) continue;
            emitted = true;
            const CString& field = input.fields[k];
            if (field == words.fullText) AppendTermQuery(q, terms[k], TermField::FullText);
            else if (field == words.title) AppendTermQuery(q, terms[k], TermField::Title);
            else if (field == words.number) AppendTermQuery(q, terms[k], TermField::Number);
        }
    }
    // emitted tells FinishQuery whether there are terms to put in parentheses before the filter.
    return FinishQuery(q, emitted, input.categoryFilter);
}

void ReportQueryRefused() { AfxMessageBox(IDS_QUERY_REFUSED, MB_OK | MB_ICONEXCLAMATION); }
