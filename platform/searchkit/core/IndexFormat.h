// The collection's index file, "index.dat" in the collection folder. All numbers little-endian.
// A collection of the 3.x kit also holds the style file "style\vgwfsys.cfg" beside its index; a
// collection of the 2.x kit holds none.
//
//   header     magic "TKINDEX1", u32 format (1), u32 kit version (0x311 or 0x240), u32 documents
//              (at least 1), u32 terms,
//              u64 words, then SectionCount sections, each u64 offset and u64 length
//   strings    term spellings: the folded word, then per variant one length byte and its bytes
//   terms      per term in ascending byte order of the folded word (TermEntrySize bytes):
//              u32 word offset, u16 word length, u16 variants, u32 variants offset,
//              u32 documents, u64 postings offset, u32 postings length, u32 occurrences
//   postings   per term, per document in ascending order: varint document gap (the first is the
//              document number), varint count, then count times varint (position gap << 1 |
//              spelled differently) and, when spelled differently, varint variant (from 1)
//   documents  per document (DocEntrySize bytes): u64 fields offset, u32 fields length,
//              u32 words, u64 structure offset, u32 structure length, u32 pages
//   fields     per document: varint field number, varint length, bytes; repeated
//   structure  per document: varint sentences and their start gaps, varint paragraphs and gaps
//   keys       u32 document numbers in ascending byte order of the folded VdkVgwKey
//   meta       varint length and bytes of the title, varint field count, each name likewise
#pragma once
#include <cstdint>

namespace searchkit {

constexpr char kIndexMagic[8] = {'T', 'K', 'I', 'N', 'D', 'E', 'X', '1'};
constexpr uint32_t kIndexFormat = 1;
constexpr const char* kIndexFileName = "index.dat";
constexpr const char* kStyleFileName = "style\\vgwfsys.cfg";

// The kit versions an index is built for.
constexpr uint32_t kKitVersion3 = 0x311;
constexpr uint32_t kKitVersion2 = 0x240;

enum Section : int { SecStrings, SecTerms, SecPostings, SecDocs, SecFields, SecStructure, SecKeys, SecMeta,
                     SectionCount };

constexpr uint32_t kHeaderSize = 8 + 4 * 4 + 8 + SectionCount * 16;
constexpr uint32_t kTermEntrySize = 32;
constexpr uint32_t kDocEntrySize = 32;

// The longest word the index keeps; longer runs of letters and digits are cut to it.
constexpr uint32_t kMaxWordLength = 255;
// The most spellings kept per word besides the lower-case one.
constexpr uint32_t kMaxVariants = 1000;

}  // namespace searchkit
