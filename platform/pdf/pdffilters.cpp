#include "pdffilters.h"

#include <zlib.h>

#include <cstdlib>

namespace pdf {

namespace {

// One pass of inflating: into dest when given (room for limit bytes), else only counted.
// produced is what the data gives, up to limit; TooLarge when it would give more.
DecodeResult InflatePass(const std::string& in, size_t limit, char* dest, size_t& produced) {
    produced = 0;
    z_stream z = {};
    if (inflateInit(&z) != Z_OK) return DecodeResult::Unsupported;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size() > UINT32_MAX ? UINT32_MAX : in.size());
    char scratch[65536];
    DecodeResult result = DecodeResult::Cut;
    for (;;) {
        // One byte past the limit tells a stream that gives more than it.
        const size_t room = dest ? (limit - produced < sizeof scratch ? limit - produced : sizeof scratch) : sizeof scratch;
        char* to = dest && room > 0 ? dest + produced : scratch;
        z.next_out = reinterpret_cast<Bytef*>(to);
        z.avail_out = static_cast<uInt>(room > 0 ? room : 1);
        int rc = inflate(&z, Z_NO_FLUSH);
        size_t got = (room > 0 ? room : 1) - z.avail_out;
        if (produced + got > limit) {
            result = DecodeResult::TooLarge;
            break;
        }
        produced += got;
        if (rc == Z_STREAM_END) { result = DecodeResult::Whole; break; }
        // The input ran out or is broken: what was decoded so far is kept.
        if (rc != Z_OK || (got == 0 && z.avail_in == 0)) break;
    }
    inflateEnd(&z);
    return result;
}

} // namespace

DecodeResult Inflate(const std::string& in, size_t limit, std::string& out, bool cutAtLimit) {
    // Counted first, then written into a string of its exact size: the memory a decode takes is
    // its result, however far it would have run.
    out.clear();
    size_t size = 0;
    DecodeResult result = InflatePass(in, limit, nullptr, size);
    if (result == DecodeResult::TooLarge && cutAtLimit) {
        // The first limit bytes: the pass stops once they are written.
        out.resize(limit);
        size_t written = 0;
        if (limit > 0) InflatePass(in, limit, &out[0], written);
        out.resize(written);
        return DecodeResult::Limited;
    }
    if (result == DecodeResult::TooLarge || result == DecodeResult::Unsupported) return result;
    out.resize(size);
    size_t written = 0;
    if (size > 0) InflatePass(in, size, &out[0], written);
    out.resize(written);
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
    if (row > data.size()) return data.empty();
    // PNG: each row starts with its filter type byte. Undone in place: row r's output starts
    // before its input, and the row above is output already.
    const size_t rows = (data.size() + row) / (row + 1);
    const size_t size = data.size();
    if (rows * row > size) data.resize(rows * row, '\0');
    unsigned char* d = reinterpret_cast<unsigned char*>(&data[0]);
    for (size_t r = 0; r < rows; ++r) {
        const size_t in = r * (row + 1), out = r * row;
        const unsigned char type = d[in];
        const size_t given = size - in - 1 < row ? size - in - 1 : row;
        for (size_t i = 0; i < row; ++i) {
            const int raw = i < given ? d[in + 1 + i] : 0;
            const int left = i >= pixel ? d[out + i - pixel] : 0;
            const int up = r > 0 ? d[out - row + i] : 0;
            const int upLeft = r > 0 && i >= pixel ? d[out - row + i - pixel] : 0;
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
            d[out + i] = static_cast<unsigned char>(raw + add);
        }
    }
    data.resize(rows * row);
    return true;
}

DecodeResult DecodeStream(const std::string& raw, const Value& filter, const Value& parms, size_t limit,
                          std::string& out, size_t& work, bool cutAtLimit) {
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
    if (raw.size() > limit) {
        if (!cutAtLimit || !filters.empty()) return DecodeResult::TooLarge;
        out.assign(raw, 0, limit);
        return DecodeResult::Limited;
    }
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
        DecodeResult r = Inflate(out, limit, decoded, cutAtLimit);
        // A pass that ran past the limit cost the limit, whatever it kept.
        work += decoded.size() + (r == DecodeResult::TooLarge || r == DecodeResult::Limited ? limit : 0);
        if (r == DecodeResult::TooLarge || r == DecodeResult::Unsupported) {
            out.clear();
            return r;
        }
        if (r == DecodeResult::Cut && result == DecodeResult::Whole) result = DecodeResult::Cut;
        if (r == DecodeResult::Limited) result = DecodeResult::Limited;
        if (!Unpredict(p, decoded)) {
            out.clear();
            return DecodeResult::Unsupported;
        }
        // A predictor's rows are a pass of their own over the data.
        const Value* predictor = p.Get("Predictor");
        if (predictor && predictor->Int(1) > 1) work += decoded.size();
        if (decoded.size() > limit) {
            if (!cutAtLimit) {
                out.clear();
                return DecodeResult::TooLarge;
            }
            decoded.resize(limit);
            result = DecodeResult::Limited;
        }
        out.swap(decoded);
    }
    return result;
}

} // namespace pdf
