/*
 * Builds or rebuilds a named collection below the root's collect folder. Build checks the options
 * and every source name, BuildInto turns each source into a PDF and an index entry inside a
 * staging folder, and Replace moves the collection's old docs and collect folders aside and the
 * staged ones in, undoing its moves if one fails. The mount list gains the title and folder only
 * after a successful build, and only when they were not listed already.
 */
#include "CollectionBuilder.h"
#include <windows.h>
#include <fstream>
#include <set>
#include "CollectionNames.h"
#include "Folder.h"
#include "IndexWriter.h"
#include "MountList.h"
#include "PdfWriter.h"
#include "SourceDocument.h"

namespace {

const char kStaging[] = "\\~build";       // the new documents and index, below the collection
const char kReplaced[] = "\\~replaced";   // the old ones while they are being replaced
const char* const kParts[] = {"\\docs", "\\collect"};
// Several aside folders let a build go ahead while old parts from earlier builds are still held
// open.
const int kAsideFolders = 8;   // "~replaced", "~replaced2"...

std::string BaseName(const std::string& path)
{
    // Strips folders and one extension: "C:\a\report.v2.txt" gives "report.v2", while ".txt" keeps
    // its dot because the dot is first.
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

// True for any existing file or folder.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool CollectionBuilder::WriteFile(const std::string& path, const std::string& bytes)
{
    // Opens, truncates and writes in binary; a stream that failed to open or write also makes the
    // flush report failure.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out.flush());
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

    // Every source's name is checked before any source is opened: a device's name would open
    // the device (reading "nul.txt" gives nothing, reading "aux.txt" waits for ever).
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const std::string& source : o.sources) {
        const std::string name = BaseName(source);
        if (IsDeviceName(name)) { *error = source + ": \"" + name + "\" is the name of a device"; return false; }
        if (!PlainName(name)) { *error = source + ": its name cannot name a document"; return false; }
        // Names are compared lowercased, so two sources that differ only in case are refused.
        if (!seen.insert(Lower(name)).second) { *error = source + ": a second document named " + name; return false; }
        names.push_back(name);
    }

    const std::string collect = o.root + "\\collect";
    MountList list(collect + "\\mount.dat");
    bool listed = false;
    // CanList decides whether the title and folder may be used and reports whether they are listed
    // already, so they are not appended twice.
    if (!list.CanList(o.title, o.directory, &listed, error)) return false;

    const std::string base = collect + "\\" + o.directory, staging = base + kStaging;
    // A collection folder created by this build is removed entirely when the build fails.
    const bool created = !Exists(base);
    searchkit::RemoveTree(staging);   // what a build that was cut short left behind
    bool built = searchkit::MakeFolder(staging + "\\docs") && searchkit::MakeFolder(staging + "\\collect");
    if (!built) *error = "cannot create the folders below " + base;
    // Each step runs only if the ones before it succeeded.
    built = built && BuildInto(o, names, staging, error, documents, words) && Replace(base, staging, error);
    // Staging is removed whatever the outcome.
    searchkit::RemoveTree(staging);
    if (!built) {
        if (created) searchkit::RemoveTree(base);
        return false;
    }
    if (!listed && !list.Append(o.title, o.directory)) {
        *error = "cannot write " + collect + "\\mount.dat";
        return false;
    }
    return true;
}

bool CollectionBuilder::BuildInto(const CollectionOptions& o, const std::vector<std::string>& names,
                                  const std::string& staging, std::string* error, unsigned* documents,
                                  unsigned long long* words)
{
    const std::string docs = staging + "\\docs", index = staging + "\\collect";
    searchkit::IndexWriter writer(o.kit == 3 ? 0x311 : 0x240, o.title);
    for (size_t i = 0; i < o.sources.size(); ++i) {
        const std::string& source = o.sources[i];
        const std::string& name = names[i];
        SourceDocument doc;
        if (!SourceDocument::Load(source, &doc, error)) return false;
        // The key is the document's path below collect with forward slashes: folder "manuals" and
        // source "guide.txt" give "manuals/docs/guide.pdf".
        const std::string key = o.directory + "/docs/" + name + ".pdf";

        const std::vector<std::string> pages = doc.Pages();
        searchkit::TextLayout layout = searchkit::LayoutText(doc.body);
        searchkit::IndexWriter::Fields fields;
        std::string title = name;
        bool hasPath = false;
        for (const auto& f : doc.fields) {
            if (f.first == "VdkVgwKey" || f.first == "NumPages") continue;  // the builder sets them
            if (f.first == "DocumentTitle" && !f.second.empty()) title = f.second;
            if (f.first == "VgwPath") {
                // A source's own VgwPath must stay inside the collection folder, or the whole
                // build stops.
                if (!PathInsideCollection(f.second, o.directory)) {
                    *error = source + ": VgwPath \"" + f.second + "\" leaves the collection; it must name a file below " +
                             o.directory + "/";
                    return false;
                }
                hasPath = true;
            }
            fields.push_back(f);
        }
        // VdkVgwKey goes first and NumPages last, and VgwPath defaults to the key, so each
        // document carries all three; NumPages counts the text layout's pages.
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
    if (!writer.Write(index, error)) return false;  // with the 3.x kit's style file
    if (documents) *documents = writer.Documents();
    if (words) *words = writer.Words();
    return true;
}

bool CollectionBuilder::Replace(const std::string& base, const std::string& staging, std::string* error)
{
    // The old parts of earlier builds that could not be removed then (a program that had just
    // searched the collection keeps its index open a moment) go now; this build moves its old
    // parts into the first such folder that is free.
    std::string old;
    // Every aside folder is removed if possible, not just until one is free, so leftovers from any
    // earlier build are cleared; old takes the first one that is gone.
    for (int n = 1; n <= kAsideFolders; ++n) {
        const std::string aside = base + kReplaced + (n == 1 ? std::string() : std::to_string(n));
        searchkit::RemoveTree(aside);
        if (old.empty() && !Exists(aside)) old = aside;
    }
    if (old.empty()) {
        *error = "cannot remove the old documents and index kept in " + base + kReplaced + " and the like";
        return false;
    }
    if (!searchkit::MakeFolder(old)) {
        *error = "cannot create " + old;
        return false;
    }
    // Each step is undone in reverse order when a later one fails (a document held open by a
    // viewer keeps its folder from moving).
    std::vector<std::pair<std::string, std::string>> done;
    // Each successful move is recorded so a later failure can undo it.
    auto move = [&](const std::string& from, const std::string& to) {
        if (!MoveFileExA(from.c_str(), to.c_str(), 0)) {
            *error = "cannot move " + from + " to " + to + " (is a document of the collection in use?)";
            return false;
        }
        done.emplace_back(from, to);
        return true;
    };
    bool ok = true;
    // Old parts move aside only if they exist; the new parts always move in, and the first failure
    // skips every later step.
    for (const char* part : kParts)
        if (ok && Exists(base + part)) ok = move(base + part, old + part);
    for (const char* part : kParts)
        if (ok) ok = move(staging + part, base + part);
    bool restored = true;
    if (!ok) {
        // Undoes in reverse order and keeps going past failures; restored stays true only if every
        // undo succeeds.
        for (auto step = done.rbegin(); step != done.rend(); ++step)
            restored = MoveFileExA(step->second.c_str(), step->first.c_str(), 0) && restored;
    }
    // After a successful swap old holds the previous parts, and after a full undo it is empty; in
    // both cases it is removed.
    if (restored) {
        searchkit::RemoveTree(old);
    } else {
        *error += "; the old documents and index could not all be put back and are kept in " + old;
    }
    return ok;
}
