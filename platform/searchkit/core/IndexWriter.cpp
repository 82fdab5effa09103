/*
 * Collects documents in memory and writes the format-2 index file in one piece. AddDocument
 * numbers each document itself in order and stores its fields, page map and sentence and paragraph
 * starts. It also appends its body words and its text fields' words to per-term document data,
 * positions and skip entries. BuildImage then sorts terms and keys, lays out every section behind
 * the header, and Write puts the image in place by renaming a temporary file, then writes or
 * removes the style file to match the kit version.
 */
#include "IndexWriter.h"
#include <windows.h>
#include <algorithm>
#include <cstring>
#include "ByteWriter.h"
#include "FileHandle.h"
#include "Folder.h"
#include "IndexFormat.h"

namespace searchkit {

// Field numbers are indexes into this list, and the meta section lists the names in this order.
// VdkVgwKey must stay first (kKeyField) and PageMap last, because kPageMapField is derived from
// the count.
const char* const kDocumentFields[] = {
    "VdkVgwKey", "DocumentNumber", "DocumentRevision", "DocumentTitle", "DocumentType",
    "DocumentFunction", "ProductName", "NumPages", "EncryptOnCD", "SubmitterEMail",
    "LanguageCode", "VgwPath", "PageMap"};
const int kDocumentFieldCount = int(sizeof(kDocumentFields) / sizeof(kDocumentFields[0]));

namespace {
const int kPageMapField = kDocumentFieldCount - 1;
const int kKeyField = 0;

// Folds a key for the key table with the same FoldChar that TermOf uses.
std::string Folded(std::string_view s)
{
    std::string f(s);
    for (char& c : f) c = FoldChar(c);
    return f;
}
}  // namespace

IndexWriter::IndexWriter(uint32_t kitVersion, std::string title)
    : m_kitVersion(kitVersion), m_title(std::move(title))
{
}

// Maps a word to its body term id, keyed by its folded form, and creates the term on first sight.
// A word that folding leaves unchanged gets variant 0; other spellings enter the term's list,
// numbered from 1, and are reused on repeats. Beyond kMaxVariants, new spellings get variant 0.
// For example, "Apple", "apple" and "APPLE" share one term, as variants 1, 0 and 2.
uint32_t IndexWriter::TermOf(std::string_view word, uint32_t* variant)
{
    m_folded.assign(word.data(), word.size());
    bool same = true;
    for (char& c : m_folded) {
        char f = FoldChar(c);
        if (f != c) { c = f; same = false; }
    }
    auto it = m_termIds.find(m_folded);
    uint32_t id;
    if (it == m_termIds.end()) {
        id = uint32_t(m_terms.size());
        m_terms.emplace_back();
        m_terms.back().word = m_folded;
        m_termIds.emplace(m_folded, id);
    } else {
        id = it->second;
    }
    *variant = 0;
    if (!same) {
        Term& t = m_terms[id];
        for (size_t v = 0; v < t.variants.size(); ++v)
            if (t.variants[v] == word) { *variant = uint32_t(v + 1); return id; }
        if (t.variants.size() < kMaxVariants) {
            t.variants.emplace_back(word);
            *variant = uint32_t(t.variants.size());
        }
    }
    return id;
}

// Every check that can refuse the document runs before anything is stored, so a refused document
// leaves the writer unchanged.
bool IndexWriter::AddDocument(const Fields& fields, const TextLayout& body, std::string* error)
{
    const uint32_t doc = uint32_t(m_docs.size());
    if (doc >= (1u << 24)) { *error = "too many documents for one collection"; return false; }
    // Each page's count is stored in two bytes of the page map, hence the 65535 limit.
    for (uint32_t count : body.pageWords)
        if (count > 0xFFFF) { *error = "a page holds more than 65535 words"; return false; }

    // Fields first: an unknown name refuses the document before anything is kept.
    std::vector<int> ids;
    for (const auto& f : fields) {
        int id = -1;
        // Only the first 12 names are accepted: PageMap is built from the body and cannot be
        // passed in. Names match with exact case here, though the reader ignores case.
        for (int k = 0; k < kPageMapField; ++k)
            if (f.first == kDocumentFields[k]) id = k;
        if (id < 0) { *error = "unknown field \"" + f.first + "\""; return false; }
        ids.push_back(id);
    }
    Doc d{};
    d.fieldsOffset = m_fields.size();
    ByteWriter fw(m_fields);
    std::string key;
    // Fields are stored in the caller's order, repeats included. The reader takes the last value
    // of a repeated field, and so does key here, since later assignments win.
    for (size_t i = 0; i < fields.size(); ++i) {
        fw.Varint(uint32_t(ids[i]));
        fw.Varint(uint32_t(fields[i].second.size()));
        fw.Bytes(fields[i].second);
        if (ids[i] == kKeyField) key = fields[i].second;
    }
    std::string pageMap;
    // Each page's word count becomes two little-endian bytes: 300 words gives 0x2C 0x01.
    for (uint32_t count : body.pageWords) {
        pageMap.push_back(char(count & 0xFF));
        pageMap.push_back(char(count >> 8));
    }
    // The page map is the final record of every document, so a fields length is never zero, which
    // DocEntry requires.
    fw.Varint(uint32_t(kPageMapField));
    fw.Varint(uint32_t(pageMap.size()));
    fw.Bytes(pageMap);
    d.fieldsLength = uint32_t(m_fields.size() - d.fieldsOffset);
    d.words = uint32_t(body.words.size());
    d.pages = uint32_t(body.pageWords.size());

    d.structureOffset = m_structure.size();
    ByteWriter sw(m_structure);
    // Stores each list as a count followed by gaps. The starts must ascend, or a gap would wrap as
    // an unsigned number.
    for (const auto* starts : {&body.sentenceStarts, &body.paragraphStarts}) {
        sw.Varint(uint32_t(starts->size()));
        uint32_t prev = 0;
        for (uint32_t s : *starts) { sw.Varint(s - prev); prev = s; }
    }
    d.structureLength = uint32_t(m_structure.size() - d.structureOffset);
    m_docs.push_back(d);
    // A document without VdkVgwKey gets the empty key, which sorts first.
    m_keys.emplace_back(Folded(key), doc);

    // Postings: the document's words grouped by term, positions ascending within each.
    m_scratch.clear();
    m_scratch.reserve(body.words.size());
    for (uint32_t pos = 0; pos < body.words.size(); ++pos) {
        std::string_view w = body.words[pos];
        // Cutting to 255 bytes keeps the length within the one-byte variant length and the 16-bit
        // word length.
        if (w.size() > kMaxWordLength) w = w.substr(0, kMaxWordLength);
        uint32_t variant;
        uint32_t term = TermOf(w, &variant);
        m_scratch.push_back({term, pos, variant});
    }
    // The stable sort groups occurrences by term while keeping positions ascending within each
    // group, which the position gaps need.
    std::stable_sort(m_scratch.begin(), m_scratch.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.term < b.term; });
    AddPostings(m_terms, doc, m_scratch);
    AddFieldTerms(doc, fields, ids);
    m_words += body.words.size();
    return true;
}

// For each run of one term in the sorted occurrences, appends its positions and then a document
// record (document gap, count, bytes of positions) to that term. Every 128th document closes a
// block and records a skip entry: the last document, the end of the document data and the end of
// the positions. Documents must arrive in ascending order for the gaps to stay positive.
void IndexWriter::AddPostings(std::vector<Term>& terms, uint32_t doc, const std::vector<Occurrence>& occurrences)
{
    for (size_t i = 0; i < occurrences.size();) {
        size_t j = i;
        while (j < occurrences.size() && occurrences[j].term == occurrences[i].term) ++j;
        Term& t = terms[occurrences[i].term];
        const size_t positionsBefore = t.positions.size();
        ByteWriter pw(t.positions);
        uint32_t prev = 0;
        for (size_t k = i; k < j; ++k) {
            const Occurrence& o = occurrences[k];
            // Positions 3 and 10, the second spelled as variant 2, give 6, then 15 followed by 2.
            pw.Varint(((o.position - prev) << 1) | (o.variant ? 1u : 0u));
            if (o.variant) pw.Varint(o.variant);
            prev = o.position;
        }
        ByteWriter dw(t.docData);
        // The first document's gap is its number.
        dw.Varint(t.docs == 0 ? doc : doc - t.lastDoc);
        dw.Varint(uint32_t(j - i));
        dw.Varint(uint32_t(t.positions.size() - positionsBefore));
        t.lastDoc = doc;
        t.docs++;
        t.occurrences += uint32_t(j - i);
        // docs has just been incremented, so this fires after documents 128, 256, and so on.
        if (t.docs % kBlockDocs == 0) {
            t.skips.push_back(doc);
            t.skips.push_back(uint32_t(t.docData.size()));
            t.skips.push_back(uint32_t(t.positions.size()));
        }
        i = j;
    }
}

// Works like TermOf's lookup, but the key already holds the field-number byte and the folded word,
// and there are no variants.
uint32_t IndexWriter::FieldTermOf(std::vector<Term>& terms, TermIds& ids, const std::string& key)
{
    auto it = ids.find(key);
    if (it != ids.end()) return it->second;
    const uint32_t id = uint32_t(terms.size());
    terms.emplace_back();
    terms.back().word = key;
    ids.emplace(key, id);
    return id;
}

// The words of each text field's value are terms of their own, so that a field condition reads
// postings instead of every document's fields. As a document's field reads its last value,
// only that one is indexed.
void IndexWriter::AddFieldTerms(uint32_t doc, const Fields& fields, const std::vector<int>& ids)
{
    // m_scratch can be reused because AddDocument has already consumed the body occurrences.
    m_scratch.clear();
    std::string key;
    for (size_t i = 0; i < fields.size(); ++i) {
        bool last = true;
        // A field that appears again later is skipped, so only its last value is indexed. ids hold
        // field numbers, so the match is by field.
        for (size_t k = i + 1; k < fields.size(); ++k) last = last && ids[k] != ids[i];
        if (!last) continue;
        const std::string& v = fields[i].second;
        uint32_t position = 0;
        for (size_t at = 0; at < v.size();) {
            // Any non-word byte separates words, and positions count words within the value from
            // 0.
            if (!IsWordChar(v[at])) { ++at; continue; }
            // The field number leads the key as one byte, so field terms sort by field, then word.
            key.assign(1, char(ids[i]));
            while (at < v.size() && IsWordChar(v[at])) {
                // At most 255 word bytes follow the field byte. The rest of a longer run is
                // skipped but still counts as one word.
                if (key.size() <= kMaxWordLength) key.push_back(FoldChar(v[at]));
                ++at;
            }
            m_scratch.push_back({FieldTermOf(m_fieldTerms, m_fieldTermIds, key), position++, 0});
        }
    }
    std::stable_sort(m_scratch.begin(), m_scratch.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.term < b.term; });
    AddPostings(m_fieldTerms, doc, m_scratch);
}

// Writes the entries of a term table in ascending byte order of the words, with their strings,
// postings and positions.
void IndexWriter::WriteTerms(const std::vector<Term>& terms, std::vector<uint8_t>& strings, std::vector<uint8_t>& table,
                std::vector<uint8_t>& postings, std::vector<uint8_t>& positions)
{
    std::vector<uint32_t> order(terms.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorted by the words' bytes, the order the reader's binary searches expect. Ids stay internal
    // to the writer, and only this order reaches the file.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return terms[a].word < terms[b].word; });
    ByteWriter sw(strings), tw(table), pw(postings);
    for (uint32_t id : order) {
        const Term& t = terms[id];
        const uint32_t wordOffset = uint32_t(strings.size());
        sw.Bytes(t.word);
        strings.push_back(0);
        // With no variants, this offset points at the next word; it is never followed because the
        // variant count is 0.
        const uint32_t variantsOffset = uint32_t(strings.size());
        for (const std::string& v : t.variants) {
            strings.push_back(uint8_t(v.size()));
            sw.Bytes(v);
            strings.push_back(0);
        }
        const uint64_t postingsOffset = postings.size();
        // Only terms with more than 128 documents carry a skip table, matching the reader's size
        // rule. A partly filled last block gets its entry here: a 300-document term has entries
        // from AddPostings after 128 and 256, and a third from lastDoc and the final sizes.
        if (t.docs > kBlockDocs) {
            std::vector<uint32_t> skips = t.skips;
            if (t.docs % kBlockDocs != 0) {  // the last block, not full
                skips.push_back(t.lastDoc);
                skips.push_back(uint32_t(t.docData.size()));
                skips.push_back(uint32_t(t.positions.size()));
            }
            // Skip offsets count from the start of the document data after the table, and within
            // the term's own positions.
            for (uint32_t v : skips) pw.U32(v);
        }
        postings.insert(postings.end(), t.docData.begin(), t.docData.end());
        tw.U32(wordOffset);
        tw.U16(uint16_t(t.word.size()));
        tw.U16(uint16_t(t.variants.size()));
        tw.U32(variantsOffset);
        tw.U32(t.docs);
        tw.U32(t.occurrences);
        tw.U64(postingsOffset);
        tw.U32(uint32_t(postings.size() - postingsOffset));
        // Both tables point into the same postings and positions sections, with body terms first
        // and field terms after.
        tw.U64(positions.size());
        tw.U32(uint32_t(t.positions.size()));
        positions.insert(positions.end(), t.positions.begin(), t.positions.end());
    }
}

// Builds the whole file in memory. Body and field term tables share one strings, postings and
// positions section, and the lengths and document entries follow insertion order. Keys are stably
// sorted, so equal keys keep document order. Offsets come from the section sizes before any
// section is copied, which lets the header go first.
std::vector<uint8_t> IndexWriter::BuildImage() const
{
    std::vector<uint8_t> strings, terms, fieldTerms, postings, positions, lengths, docs, keys, meta;
    WriteTerms(m_terms, strings, terms, postings, positions);
    WriteTerms(m_fieldTerms, strings, fieldTerms, postings, positions);
    ByteWriter lw(lengths), dw(docs), kw(keys), mw(meta);
    for (const Doc& d : m_docs) {
        lw.U32(d.words);
        dw.U64(d.fieldsOffset); dw.U32(d.fieldsLength); dw.U32(d.words);
        dw.U64(d.structureOffset); dw.U32(d.structureLength); dw.U32(d.pages);
    }
    std::vector<std::pair<std::string, uint32_t>> sortedKeys = m_keys;
    std::stable_sort(sortedKeys.begin(), sortedKeys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& k : sortedKeys) kw.U32(k.second);
    mw.Varint(uint32_t(m_title.size()));
    mw.Bytes(m_title);
    mw.Varint(uint32_t(kDocumentFieldCount));
    for (int k = 0; k < kDocumentFieldCount; ++k) {
        mw.Varint(uint32_t(strlen(kDocumentFields[k])));
        mw.Bytes(kDocumentFields[k]);
    }

    // The order must match the Section enum, since the header lists offsets in that order.
    const std::vector<uint8_t>* sections[SectionCount] = {&strings,   &terms, &fieldTerms,  &postings,
                                                          &positions, &lengths, &docs,     &m_fields,
                                                          &m_structure, &keys, &meta};
    std::vector<uint8_t> image;
    ByteWriter hw(image);
    hw.Bytes(std::string_view(kIndexMagic, sizeof kIndexMagic));
    hw.U32(kIndexFormat);
    hw.U32(m_kitVersion);
    hw.U32(uint32_t(m_docs.size()));
    hw.U32(uint32_t(m_terms.size()));
    hw.U64(m_words);
    hw.U32(uint32_t(m_fieldTerms.size()));
    hw.U32(0);
    // The first section starts right after the fixed-size header.
    uint64_t offset = kHeaderSize;
    for (const auto* s : sections) {
        hw.U64(offset);
        hw.U64(s->size());
        offset += s->size();
    }
    image.reserve(offset);
    for (const auto* s : sections) image.insert(image.end(), s->begin(), s->end());
    return image;
}

// Writes index.dat.new and renames it over index.dat, so a failed write leaves any earlier index
// intact. The inner scope closes the handle, which was opened without sharing, before the rename.
bool IndexWriter::Write(const std::string& folder, std::string* error)
{
    std::vector<uint8_t> image = BuildImage();
    std::string path = folder + "\\" + kIndexFileName;
    std::string temp = path + ".new";
    {
        FileHandle f(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f.Valid()) { *error = "cannot create " + temp; return false; }
        size_t done = 0;
        while (done < image.size()) {
            // Chunks of at most 16 MiB keep each WriteFile length within a DWORD, whatever the
            // image size.
            DWORD chunk = DWORD(std::min<size_t>(image.size() - done, 1 << 24)), written = 0;
            if (!WriteFile(f.Get(), image.data() + done, chunk, &written, nullptr) || written != chunk) {
                *error = "cannot write " + temp;
                return false;
            }
            done += chunk;
        }
    }
    if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temp.c_str());
        *error = "cannot replace " + path;
        return false;
    }
    // The new index is already in place when the style file is written, so a failure here returns
    // false with the new index kept.
    return WriteStyleFile(folder, error);
}

// The 3.x kit's collections carry its style file beside the index, the 2.x kit's none: the kit
// refuses a collection where the two disagree.
bool IndexWriter::WriteStyleFile(const std::string& folder, std::string* error) const
{
    const std::string path = folder + "\\" + kStyleFileName;
    // For any other kit version the style file is removed, and a missing file or folder counts as
    // success.
    if (m_kitVersion != kKitVersion3) {
        if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
            GetLastError() != ERROR_PATH_NOT_FOUND) {
            *error = "cannot remove " + path;
            return false;
        }
        return true;
    }
    // The text names every document field in list order, PageMap included.
    std::string text = "# collection style\r\nversion 3\r\nfields";
    for (int k = 0; k < kDocumentFieldCount; ++k) text += std::string(" ") + kDocumentFields[k];
    text += "\r\n";
    DWORD written = 0;
    // The style subfolder of the collection is created first, with any missing parents.
    bool ok = MakeFolder(path.substr(0, path.find_last_of('\\')));
    if (ok) {
        FileHandle f(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
        ok = f.Valid() && WriteFile(f.Get(), text.data(), DWORD(text.size()), &written, nullptr) &&
             written == text.size();
    }
    if (!ok) *error = "cannot write " + path;
    return ok;
}

}  // namespace searchkit
