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

namespace {

const char* proximityWord(int mode) {
    switch (mode) {
    case 1: return " <PARAGRAPH> ";
    case 2: return " <SENTENCE> ";
    case 3: return " <PHRASE> ";
    default: return nullptr;
    }
}

} // namespace

FormQuery BuildFormQuery(const FormQueryInput& input, const FormQueryWords& words) {
    CString terms[4];
    bool anyTerm = false;
    for (int k = 0; k < 4; ++k) {
        terms[k] = input.terms[k];
        if (!terms[k].IsEmpty()) {
            terms[k].Replace('-', ' ');
            anyTerm = true;
        }
    }

    CString q = "(";
    bool emitted = false;
    if (anyTerm) {
        const char* proximity = proximityWord(input.multiSearchWords);
        for (int k = 0; k < 4; ++k) {
            if (k > 0 && emitted && !terms[k].IsEmpty()) {
                const CString& connector = input.connectors[k - 1];
                if (connector == words.andWord) {
                    bool bothFullText = input.fields[k - 1] == words.fullText && input.fields[k] == words.fullText;
                    q += (proximity && bothFullText) ? proximity : " AND ";
                } else if (connector == words.orWord) {
                    q += " OR ";
                } else if (connector == words.nearWord) {
                    q += "<NEAR/" + input.nearDistance + "> ";
                }
            }
            const CString& term = terms[k];
            if (term.IsEmpty()) continue;
            emitted = true;
            bool startsWild = term[0] == '*';
            bool endsWild = term[term.GetLength() - 1] == '*';
            bool wildcard = startsWild || (endsWild && term.Find(' ') < 0);
            const char* lead = wildcard && !startsWild ? "*" : "";
            const char* trail = wildcard && !endsWild ? "*" : "";
            CString body = lead + term + trail;
            const CString& field = input.fields[k];
            // The full-text operator stands between a leading wildcard and the term.
            if (field == words.fullText) q += lead + CString("<MANY>") + term + trail;
            else if (field == words.title) q += "<FILTER>(DocumentTitle <CONTAINS> " + body + ")";
            else if (field == words.number) q += "<FILTER>(DocumentNumber <CONTAINS> " + body + ")";
        }
    }
    if (!input.categoryFilter.IsEmpty()) {
        // Joined whenever the form gave a term: two operands never meet without an operator.
        if (emitted) q += " <AND> ";
        q += input.categoryFilter;
    }
    q += ")";

    FormQuery result;
    if (q.Find("()") >= 0) {
        // "()" alone is the empty form; anywhere else a term broke the query's parentheses.
        result.status = (!emitted && input.categoryFilter.IsEmpty()) ? FormQuery::Empty : FormQuery::Refused;
        return result;
    }
    result.status = FormQuery::Query;
    result.text = q;
    return result;
}

void ReportQueryRefused() { AfxMessageBox(IDS_QUERY_REFUSED, MB_OK | MB_ICONEXCLAMATION); }
