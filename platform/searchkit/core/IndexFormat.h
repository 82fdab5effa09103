// The collection's index file, "index.dat" in the collection folder. All numbers little-endian.
// A collection of the 3.x kit also holds the style file "style\vgwfsys.cfg" beside its index; a
// collection of the 2.x kit holds none.
//
// Format 2 is laid out for searching: per term the documents and their counts apart from the
// positions, in blocks with skip data, so that a search reads positions only where a phrase, a
// proximity operator or a hit list needs them, and an AND or a filter jumps over documents.
//
//   header     magic "TKINDEX2", u32 format (2), u32 kit version (0x311 or 0x240), u32 documents
//              (at least 1), u32 terms, u64 words, u32 field terms, u32 0, then SectionCount
//              sections, each u64 offset and u64 length
//   strings    term spellings, each followed by a zero byte: the folded word, then per variant
//              one length byte and its bytes; a field term is its field number (one byte) and
//              its folded word
//   terms      per term of the bodies in ascending byte order of the folded word, and
//   fieldterms per term of the text fields in ascending byte order of field number and word
//              (TermEntrySize bytes each): u32 word offset, u16 word length, u16 variants,
//              u32 variants offset, u32 documents, u32 occurrences, u64 postings offset,
//              u32 postings length, u64 positions offset, u32 positions length
//   postings   per term: when it has more than BlockDocs documents, a skip table first, one
//              entry per block of BlockDocs documents (u32 last document, u32 end of the block's
//              document data after the table, u32 end of the block's positions); then per
//              document, ascending: varint document gap (the first is the document number),
//              varint count, varint bytes of its positions
//   positions  per term, per document as in its postings: count times varint (position gap << 1
//              | spelled differently) and, when spelled differently, varint variant (from 1). A
//              field term's positions count the words of the field's value.
//   lengths    u32 words per document
//   documents  per document (DocEntrySize bytes): u64 fields offset, u32 fields length,
//              u32 words, u64 structure offset, u32 structure length, u32 pages
//   fields     per document: varint field number, varint length, bytes; repeated
//   structure  per document: varint sentences and their start gaps, varint paragraphs and gaps
//   keys       u32 document numbers in ascending byte order of the folded VdkVgwKey
//   meta       varint length and bytes of the title, varint field count, each name likewise
#pragma once
#include <cstdint>

namespace searchkit {

constexpr char kIndexMagic[8] = {'T', 'K', 'I', 'N', 'D', 'E', 'X', '2'};
constexpr uint32_t kIndexFormat = 2;
// The magic of the first format, which this kit no longer reads: such a collection is rebuilt.
constexpr char kIndexMagicFormat1[8] = {'T', 'K', 'I', 'N', 'D', 'E', 'X', '1'};
constexpr const char* kIndexFileName = "index.dat";
constexpr const char* kStyleFileName = "style\\vgwfsys.cfg";

// The kit versions an index is built for.
constexpr uint32_t kKitVersion3 = 0x311;
constexpr uint32_t kKitVersion2 = 0x240;

enum Section : int {
    SecStrings, SecTerms, SecFieldTerms, SecPostings, SecPositions, SecLengths, SecDocs, SecFields,
    SecStructure, SecKeys, SecMeta, SectionCount
};

constexpr uint32_t kHeaderSize = 8 + 4 * 4 + 8 + 4 + 4 + SectionCount * 16;
constexpr uint32_t kTermEntrySize = 44;
constexpr uint32_t kDocEntrySize = 32;
constexpr uint32_t kSkipEntrySize = 12;
// Documents per block of a term's postings.
constexpr uint32_t kBlockDocs = 128;

// The longest word the index keeps; longer runs of letters and digits are cut to it.
constexpr uint32_t kMaxWordLength = 255;
// The most spellings kept per word besides the lower-case one.
constexpr uint32_t kMaxVariants = 1000;

}  // namespace searchkit
