// Decoding a stream's bytes through its filters: Flate (zlib) with the PNG and TIFF predictors
// that producers use for cross-reference and object streams. Other filters are not decoded.
#pragma once
#include <cstddef>
#include <string>

#include "pdfvalue.h"

namespace pdf {

enum class DecodeResult {
    Whole,        // every filter decoded the whole stream
    Cut,          // the data ended early (a damaged file): out holds what could be decoded
    TooLarge,     // the decoded data would exceed the limit: out is empty
    Limited,      // asked to cut at the limit, the data gave more: out holds the first limit bytes
    Unsupported,  // a filter or predictor this reader does not decode: out is empty
};

// Decodes raw through the filters named by /Filter with their /DecodeParms (dict is the
// stream's dictionary, its values already resolved where they were references). At most limit
// bytes are produced. work grows by every byte a filter or predictor produced on the way, kept
// or not (a failed decode costs what it did). cutAtLimit: data that decodes to more than limit
// bytes gives its first limit bytes (Limited) instead of nothing.
DecodeResult DecodeStream(const std::string& raw, const Value& filter, const Value& parms, size_t limit,
                          std::string& out, size_t& work, bool cutAtLimit = false);

// Inflates zlib data; at most limit bytes are produced (out holds them all but on TooLarge).
// cutAtLimit: data that gives more yields its first limit bytes (Limited).
DecodeResult Inflate(const std::string& in, size_t limit, std::string& out, bool cutAtLimit = false);

// Undoes a predictor (/Predictor, /Colors, /BitsPerComponent, /Columns of parms) in place.
// False for parameters not read, and for a row longer than the data: no stream of that length
// fills one, and a row's buffers would be out of all proportion to it.
bool Unpredict(const Value& parms, std::string& data);

} // namespace pdf
