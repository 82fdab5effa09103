// tessform: prints the query that the browser's search form makes of the rows given on the
// command line, or the query line of --line, through the program's own builders; --categories
// chooses values in the category filter dialog, whose own filter is joined to the query. A query
// the builders refuse is reported as "message ID: TEXT" on standard error (exit 1); a bad
// command line exits 2.
#include "CategoriesDlg.h"
#include "FormQuery.h"
#include "QueryLine.h"
#include "resource.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <memory>

namespace {

const char kUsage[] =
    "usage: tessform.exe [--multi N] [--near D] [--filter TEXT | --categories SPEC] [--line TEXT]\n"
    "                    [--row1 FIELD TERM] [--conn12 CONN] [--row2 FIELD TERM] [--conn23 CONN]\n"
    "                    [--row3 FIELD TERM] [--conn34 CONN] [--row4 FIELD TERM]\n"
    "  FIELD: text, title or number; CONN: AND, OR or NEAR\n"
    "  SPEC: chosen values as Product=A,Function=B,Type=C,... (a category may come again)\n";

// What the command line asks for besides the form's rows.
struct Options {
    bool lineMode = false;
    CString line;
    bool categories = false;
    CString categorySpec;
    bool filter = false;
};

// The category dialog's filter for the chosen values of SPEC: every pair is offered to the dialog
// as a listed document's field and chosen. False for a SPEC that names no known category or
// gives an empty value.
bool categoryFilter(const CString& spec, CString& filter) {
    CCategoriesDlg::RecordList records;
    CString rest = spec;
    while (!rest.IsEmpty()) {
        int comma = rest.Find(',');
        CString pair = comma < 0 ? rest : rest.Left(comma);
        rest = comma < 0 ? CString() : rest.Mid(comma + 1);
        int equals = pair.Find('=');
        if (equals <= 0 || equals + 1 >= pair.GetLength()) return false;
        CString value = pair.Mid(equals + 1);
        auto record = std::make_unique<DocumentRecord>();
        switch (CategoryIndexOfLabel(pair.Left(equals))) {
        case 0: CopyField(record->ProductName, value); break;
        case 1: CopyField(record->DocumentFunction, value); break;
        case 2: CopyField(record->DocumentType, value); break;
        default: return false;
        }
        records.push_back(std::move(record));
    }
    if (records.empty()) return false;
    CCategoriesDlg dlg(nullptr, &records);
    dlg.CollectCategories();
    for (CategoryEntry& entry : dlg.m_entries) entry.selected = 1;
    dlg.BuildFilter();
    filter = dlg.m_strFilter;
    return true;
}

bool fieldWord(const char* name, const FormQueryWords& w, CString& word) {
    if (!strcmp(name, "text")) word = w.fullText;
    else if (!strcmp(name, "title")) word = w.title;
    else if (!strcmp(name, "number")) word = w.number;
    else return false;
    return true;
}

bool connectorWord(const char* name, const FormQueryWords& w, CString& word) {
    if (!strcmp(name, "AND")) word = w.andWord;
    else if (!strcmp(name, "OR")) word = w.orWord;
    else if (!strcmp(name, "NEAR")) word = w.nearWord;
    else return false;
    return true;
}

bool parse(int argc, char** argv, const FormQueryWords& words, FormQueryInput& input, Options& options) {
    static const char* const rows[] = {"--row1", "--row2", "--row3", "--row4"};
    static const char* const connectors[] = {"--conn12", "--conn23", "--conn34"};
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        int left = argc - i - 1;
        bool known = false;
        for (int k = 0; k < 4 && !known; ++k) {
            if (strcmp(a, rows[k])) continue;
            if (left < 2 || !fieldWord(argv[i + 1], words, input.fields[k])) return false;
            input.terms[k] = argv[i + 2];
            i += 2;
            known = true;
        }
        for (int k = 0; k < 3 && !known; ++k) {
            if (strcmp(a, connectors[k])) continue;
            if (left < 1 || !connectorWord(argv[i + 1], words, input.connectors[k])) return false;
            i += 1;
            known = true;
        }
        if (known) continue;
        if (!strcmp(a, "--multi")) {
            if (left < 1) return false;
            char* end = nullptr;
            long v = strtol(argv[i + 1], &end, 10);
            // The setting's four ways of joining full-text rows.
            if (end == argv[i + 1] || *end || v < 0 || v > 3) return false;
            input.multiSearchWords = static_cast<int>(v);
            i += 1;
        } else if (!strcmp(a, "--near")) {
            // A number of words, as many digits as the setting holds (3).
            if (left < 1) return false;
            const char* distance = argv[++i];
            const size_t digits = strspn(distance, "0123456789");
            if (digits == 0 || digits > 3 || distance[digits]) return false;
            input.nearDistance = distance;
        } else if (!strcmp(a, "--filter")) {
            if (left < 1 || options.categories) return false;
            input.categoryFilter = argv[++i];
            options.filter = true;
        } else if (!strcmp(a, "--categories")) {
            if (left < 1 || options.filter) return false;
            options.categorySpec = argv[++i];
            options.categories = true;
        } else if (!strcmp(a, "--line")) {
            if (left < 1) return false;
            options.line = argv[++i];
            options.lineMode = true;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    fw::SetMessageBoxHook([](const fw::MessageBoxCall& call) {
        fprintf(stderr, "message %u: %s\n", call.id, (const char*)call.text);
        fflush(stderr);
        return fw::DefaultUnattendedAnswer(call.flags);
    });

    FormQueryWords words = FormQueryWords::Load();
    FormQueryInput input;
    // The settings' values when none are stored; every row starts empty with full text and AND.
    input.multiSearchWords = 2;
    input.nearDistance = "8";
    for (CString& field : input.fields) field = words.fullText;
    for (CString& connector : input.connectors) connector = words.andWord;
    Options options;
    if (!parse(argc, argv, words, input, options) ||
        (options.categories && !categoryFilter(options.categorySpec, input.categoryFilter))) {
        fputs(kUsage, stderr);
        return 2;
    }
    FormQuery query;
    if (options.lineMode) {
        // The query line in its mode: the form's rows are not read.
        LineQueryInput line;
        line.line = options.line;
        line.multiSearchWords = input.multiSearchWords;
        line.nearDistance = input.nearDistance;
        line.categoryFilter = input.categoryFilter;
        query = BuildLineQuery(line, words);
    } else {
        query = BuildFormQuery(input, words);
    }
    if (query.status == FormQuery::Refused) {
        ReportQueryRefused();
        return 1;
    }
    printf("%s\n", (const char*)query.text);
    return 0;
}
