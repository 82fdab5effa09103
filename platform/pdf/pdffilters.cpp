#include "pdffilters.h"

#include <zlib.h>

#include <cstdlib>

namespace pdf {

DecodeResult Inflate(const std::string& in, size_t limit, std::string& out) {
    out.clear();
    z_stream z = {};
    if (inflateInit(&z) != Z_OK) return DecodeResult::Unsupported;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size() > UINT32_MAX ? UINT32_MAX : in.size());
    char buffer[65536];
    DecodeResult result = DecodeResult::Cut;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        int rc = inflate(&z, Z_NO_FLUSH);
        size_t got = sizeof buffer - z.avail_out;
        if (out.size() + got > limit) {
            out.clear();
            result = DecodeResult::TooLarge;
            break;
        }
        out.append(buffer, got);
        if (rc == Z_STREAM_END) { result = DecodeResult::Whole; break; }
        // The input ran out or is broken: what was decoded so far is kept.
        if (rc != Z_OK || (got == 0 && z.avail_in == 0)) break;
    }
    inflateEnd(&z);
    return result;
}

bool Unpredict(const Value& parms, std::string& data) {
    const Value* p = parms.Get("Predictor");
    const int predictor = p ? p->Int(1) : 1;
    if (predictor == 1) return true;
    const Value* c = parms.Get("Colors");
    const Value* b = parms.Get("BitsPerComponent");
    const Value* w = parms.Get("Columns");
    const int colors = c ? c->Int(1) : 1, bits = b ? b->Int(8) : 8, columns = w ? w->Int(1) : 1;
    if (colors < 1 || colors > 32 || !(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) ||
        columns < 1 || columns > (1 << 24))
        return false;
    const size_t pixel = (static_cast<size_t>(colors) * bits + 7) / 8;          // bytes of one pixel
    const size_t row = (static_cast<size_t>(colors) * bits * columns + 7) / 8;  // bytes of one row
    if (predictor == 2) {   // TIFF: 8-bit components only
        if (bits != 8) return false;
        for (size_t r = 0; r + row <= data.size(); r += row)
            for (size_t i = pixel; i < row; ++i) data[r + i] = static_cast<char>(data[r + i] + data[r + i - pixel]);
        return true;
    }
    if (predictor < 10) return false;
    // PNG: each row starts with its filter type byte.
    std::string out;
    out.reserve(data.size() / (row + 1) * row);
    std::string prior(row, '\0');
    for (size_t at = 0; at + 1 <= data.size(); at += row + 1) {
        const unsigned char type = static_cast<unsigned char>(data[at]);
        std::string cur = data.substr(at + 1, row);
        cur.resize(row, '\0');
        for (size_t i = 0; i < row; ++i) {
            const int left = i >= pixel ? static_cast<unsigned char>(cur[i - pixel]) : 0;
            const int up = static_cast<unsigned char>(prior[i]);
            const int upLeft = i >= pixel ? static_cast<unsigned char>(prior[i - pixel]) : 0;
            int add = 0;
            switch (type) {
            case 0: break;
            case 1: add = left; break;
            case 2: add = up; break;
            case 3: add = (left + up) / 2; break;
            case 4: {
                const int pa = std::abs(up - upLeft), pb = std::abs(left - upLeft), pc = std::abs(left + up - 2 * upLeft);
                add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                break;
            }
            default: return false;
            }
            cur[i] = static_cast<char>(static_cast<unsigned char>(cur[i]) + add);
        }
        out += cur;
        prior.swap(cur);
    }
    data.swap(out);
    return true;
}

DecodeResult DecodeStream(const std::string& raw, const Value& filter, const Value& parms, size_t limit,
                          std::string& out) {
    // One filter, or an array of them applied in order, each with its parameters.
    std::vector<Value> filters, params;
    if (filter.type == Value::Name) {
        filters.push_back(filter);
        params.push_back(parms);
    } else if (filter.type == Value::Array) {
        filters = filter.Items();
        params = parms.Items();
    } else if (filter.type != Value::Null) {
        return DecodeResult::Unsupported;
    }
    if (filters.size() > 8) return DecodeResult::Unsupported;
    out = raw;
    DecodeResult result = DecodeResult::Whole;
    for (size_t k = 0; k < filters.size(); ++k) {
        const Value& f = filters[k];
        const Value& p = k < params.size() ? params[k] : NullValue();
        if (!(f.IsName("FlateDecode") || f.IsName("Fl"))) {
            out.clear();
            return DecodeResult::Unsupported;
        }
        std::string decoded;
        DecodeResult r = Inflate(out, limit, decoded);
        if (r == DecodeResult::TooLarge || r == DecodeResult::Unsupported) {
            out.clear();
            return r;
        }
        if (r == DecodeResult::Cut) result = DecodeResult::Cut;
        if (!Unpredict(p, decoded)) {
            out.clear();
            return DecodeResult::Unsupported;
        }
        out.swap(decoded);
    }
    return result;
}

} // namespace pdf
