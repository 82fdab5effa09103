/*
 * Generates benchmark documents that depend only on the document number. The constructor builds
 * the vocabulary and a normalised cumulative table of 1/(rank+1). Make reseeds the xorshift state
 * from n, draws words by rank and now and then inserts a fixed pair. It lays the words out as
 * sentences, paragraphs and pages, then fills the category fields from n. Every Make resets
 * m_state, so documents can be made in any order and always come out the same.
 */
#include "CorpusGenerator.h"
#include <algorithm>
#include <cstdio>

namespace {
const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vi", "po", "da", "fe",
                                  "gu", "ho", "ji", "bo", "ze", "ar", "el", "in", "or", "us", "ta",
                                  "ri", "mo", "ve", "lu", "ce", "di", "na", "pe", "si", "to"};
const uint32_t kPairs = 8;  // the fixed pairs are ranks (2i+40, 2i+41)
const char* const kProducts[] = {"Larkspur LX4", "Corvane P200", "Orrin OM9", "Quill QS", "Tavel TV60"};
const char* const kTypes[] = {"Manual", "Guide", "Release Notes", "Data Sheet", "Bulletin"};
const char* const kFunctions[] = {"Operation", "Installation", "Maintenance", "Service", "Training", "Sales"};
}  // namespace

CorpusGenerator::CorpusGenerator(uint32_t vocabulary, uint32_t wordsPerDocument)
    : m_wordsPerDocument(wordsPerDocument)
{
    // Word i spells i in base 32 with syllables, at least two of them.
    for (uint32_t i = 0; i < vocabulary; ++i) {
        std::string w;
        // Adding 32 guarantees at least two base-32 digits, least significant first: word 0 spells
        // 32 as syllable 0 then syllable 1, "kalo".
        uint32_t v = i + 32;
        while (v) {
            w += kSyllables[v % 32];
            v /= 32;
        }
        m_words.push_back(w);
    }
    double sum = 0;
    for (uint32_t r = 0; r < vocabulary; ++r) {
        sum += 1.0 / (r + 1);
        m_cumulative.push_back(sum);
    }
    // Dividing by the sum makes the last entry exactly 1, so a draw below 1 always finds an entry
    // in the table.
    for (double& c : m_cumulative) c /= sum;
}

uint32_t CorpusGenerator::Next()
{
    // xorshift64*
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return uint32_t((m_state * 2685821657736338717ull) >> 32);
}

uint32_t CorpusGenerator::DrawRank()
{
    // u lies in [0, 1), and the rank is the first whose cumulative share reaches u; with 1000
    // words, rank 0 comes up about 13% of the time.
    double u = Next() / 4294967296.0;
    return uint32_t(std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u) - m_cumulative.begin());
}

std::pair<std::string, std::string> CorpusGenerator::Pair(uint32_t i) const
{
    // i is taken modulo 8, so any value picks one of the pairs (40, 41) to (54, 55); the
    // vocabulary needs at least 56 words.
    return {m_words[40 + 2 * (i % kPairs)], m_words[41 + 2 * (i % kPairs)]};
}

void CorpusGenerator::Make(uint32_t n, std::string* body, searchkit::IndexWriter::Fields* fields)
{
    // The state depends on n alone, so the same n always replays the same draws.
    m_state = 0x9E3779B97F4A7C15ull ^ (uint64_t(n + 1) * 0xD1B54A32D192ED03ull);
    body->clear();
    // The length runs from half to one and a half times wordsPerDocument: with 200, it is 100 plus
    // a value from 0 to 200.
    const uint32_t words = m_wordsPerDocument / 2 + Next() % (m_wordsPerDocument + 1);
    uint32_t inSentence = 0, sentenceLength = 8 + Next() % 13, inParagraph = 0, onPage = 0;
    for (uint32_t k = 0; k < words; ++k) {
        std::string w;
        // A pair counts as two words in both the total and the sentence; the k + 1 check keeps it
        // within the total.
        if (Next() % 50 == 0 && k + 1 < words) {
            auto p = Pair(Next());
            w = p.first + " " + p.second;
            ++k;
            ++inSentence;
        } else {
            w = m_words[std::min<uint32_t>(DrawRank(), uint32_t(m_words.size() - 1))];
        }
        // Syllables are lower-case ASCII letters, so subtracting 32 gives the capital.
        if (inSentence == 0) w[0] = char(w[0] - 32);  // a capital at the start of a sentence
        *body += w;
        ++inSentence;
        ++onPage;
        if (inSentence >= sentenceLength) {
            *body += ". ";
            inSentence = 0;
            sentenceLength = 8 + Next() % 13;
            if (++inParagraph >= 3 + Next() % 4) {
                inParagraph = 0;
                // A page break comes only at the end of a paragraph once the page holds 300 words,
                // so pages run somewhat over 300 words.
                if (onPage >= 300) {
                    *body += "\n\f";
                    onPage = 0;
                } else {
                    *body += "\n\n";
                }
            }
        } else {
            *body += ' ';
        }
    }
    char number[32];
    snprintf(number, sizeof number, "KW-%05u", n);
    fields->clear();
    fields->push_back({"DocumentNumber", number});
    fields->push_back({"DocumentRevision", std::string(1, char('A' + n % 5))});
    // Uses words 50 to 449 and 10 to 39, so every n needs a vocabulary of at least 450 words.
    fields->push_back({"DocumentTitle", "The " + m_words[50 + n % 400] + " " + m_words[10 + n % 30] + " handbook"});
    fields->push_back({"DocumentType", kTypes[n % 5]});
    fields->push_back({"DocumentFunction", kFunctions[n % 6]});
    fields->push_back({"ProductName", kProducts[n % 5]});
    fields->push_back({"EncryptOnCD", "0"});
    fields->push_back({"SubmitterEMail", "publications@kelvaro.example"});
    fields->push_back({"LanguageCode", "EN"});
}
