#include "CollectionBuilder.h"
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include "Folder.h"
#include "IndexWriter.h"
#include "MountList.h"
#include "PdfWriter.h"
#include "SourceDocument.h"

namespace {

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::string Lower(std::string s)
{
    for (char& c : s) c = char(tolower((unsigned char)c));
    return s;
}

// A folder or file name that stays one name below its parent.
bool PlainName(const std::string& s)
{
    if (s.empty() || s == "." || s == ".." || s.size() > 200) return false;
    for (unsigned char c : s)
        if (c < 32 || strchr("\\/:*?\"<>|;", c)) return false;
    return true;
}

}  // namespace

bool CollectionBuilder::WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out.flush());
}

bool CollectionBuilder::AddToMountList(const std::string& collectFolder, const std::string& title,
                                       const std::string& directory, std::string* error)
{
    MountList list(collectFolder + "\\mount.dat");
    if (list.Contains(title, directory)) return true;
    if (list.HasLoneTitle()) {
        *error = collectFolder + "\\mount.dat ends with a title that has no folder";
        return false;
    }
    if (!list.Append(title, directory)) {
        *error = "cannot write " + collectFolder + "\\mount.dat";
        return false;
    }
    return true;
}

bool CollectionBuilder::Build(const CollectionOptions& o, std::string* error, unsigned* documents,
                              unsigned long long* words)
{
    if (o.kit != 3 && o.kit != 2) { *error = "--kit must be 3 or 2"; return false; }
    if (o.root.empty()) { *error = "no root folder"; return false; }
    if (!PlainName(o.directory)) { *error = "the collection must be one plain folder name"; return false; }
    if (o.title.empty() || o.title.find_first_of(";\r\n") != std::string::npos) {
        *error = "the title must not be empty nor hold \";\" or a line break";
        return false;
    }
    if (o.sources.empty()) { *error = "no source documents"; return false; }

    const std::string collect = o.root + "\\collect";
    const std::string base = collect + "\\" + o.directory;
    const std::string docs = base + "\\docs", index = base + "\\collect", style = index + "\\style";
    if (!searchkit::MakeFolder(docs) || !searchkit::MakeFolder(index)) { *error = "cannot create the folders below " + base; return false; }

    searchkit::IndexWriter writer(o.kit == 3 ? 0x311 : 0x240, o.title);
    std::set<std::string> names;
    for (const std::string& source : o.sources) {
        SourceDocument doc;
        if (!SourceDocument::Load(source, &doc, error)) return false;
        const std::string name = BaseName(source);
        if (!PlainName(name)) { *error = source + ": its name cannot name a document"; return false; }
        if (!names.insert(Lower(name)).second) { *error = source + ": a second document named " + name; return false; }
        const std::string key = o.directory + "/docs/" + name + ".pdf";

        const std::vector<std::string> pages = doc.Pages();
        searchkit::TextLayout layout = searchkit::LayoutText(doc.body);
        searchkit::IndexWriter::Fields fields;
        std::string title = name;
        bool hasPath = false;
        for (const auto& f : doc.fields) {
            if (f.first == "VdkVgwKey" || f.first == "NumPages") continue;  // the builder sets them
            if (f.first == "DocumentTitle" && !f.second.empty()) title = f.second;
            if (f.first == "VgwPath") hasPath = true;
            fields.push_back(f);
        }
        fields.insert(fields.begin(), {"VdkVgwKey", key});
        fields.push_back({"NumPages", std::to_string(layout.pageWords.size())});
        if (!hasPath) fields.push_back({"VgwPath", key});

        if (!WriteFile(docs + "\\" + name + ".pdf", PdfWriter::Build(pages, title, key))) {
            *error = "cannot write " + docs + "\\" + name + ".pdf";
            return false;
        }
        if (!writer.AddDocument(fields, layout, error)) {
            *error = source + ": " + *error;
            return false;
        }
    }
    if (!writer.Write(index, error)) return false;

    const std::string styleFile = style + "\\vgwfsys.cfg";
    if (o.kit == 3) {
        if (!searchkit::MakeFolder(style) ||
            !WriteFile(styleFile, "# collection style\r\nversion 3\r\nfields VdkVgwKey DocumentNumber DocumentRevision "
                                  "DocumentTitle DocumentType DocumentFunction ProductName NumPages EncryptOnCD "
                                  "SubmitterEMail LanguageCode VgwPath PageMap\r\n")) {
            *error = "cannot write " + styleFile;
            return false;
        }
    } else {
        DeleteFileA(styleFile.c_str());  // a 2.x collection holds no 3.x style file
    }
    if (!AddToMountList(collect, o.title, o.directory, error)) return false;
    if (documents) *documents = writer.Documents();
    if (words) *words = writer.Words();
    return true;
}
