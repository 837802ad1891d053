// The libraries report a failure by calling our handler, which jumps back
// (longjmp) to the setjmp of the function that started them; those functions
// hold only plain data and take every buffer from their caller (the JPEG
// library's own output buffer is left with the caller, which frees it).
#include "picture_files.h"

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace picture_files {

namespace {

struct JpegWriter {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf failed;
    unsigned char* file;  // the library's buffer (malloc), freed by the caller
    unsigned long file_size;
};

[[noreturn]] void jpeg_fail(j_common_ptr common) {
    std::longjmp(static_cast<JpegWriter*>(common->client_data)->failed, 1);
}

void jpeg_silent(j_common_ptr) {}

// `rows` holds h rows of w * components samples.
bool jpeg_run(JpegWriter* s, int w, int h, int components, J_COLOR_SPACE space, const JpegOptions* o,
              unsigned char* rows) {
    std::memset(s, 0, sizeof *s);
    s->info.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = jpeg_fail;
    s->errors.output_message = jpeg_silent;
    s->info.client_data = s;
    if (setjmp(s->failed)) {
        jpeg_destroy_compress(&s->info);
        return false;
    }
    jpeg_create_compress(&s->info);
    jpeg_mem_dest(&s->info, &s->file, &s->file_size);
    s->info.image_width = JDIMENSION(w);
    s->info.image_height = JDIMENSION(h);
    s->info.input_components = components;
    s->info.in_color_space = space;
    jpeg_set_defaults(&s->info);
    if (space == JCS_CMYK) s->info.write_Adobe_marker = TRUE;
    jpeg_set_quality(&s->info, o->quality, TRUE);
    if (o->progressive) jpeg_simple_progression(&s->info);
    jpeg_start_compress(&s->info, TRUE);
    while (s->info.next_scanline < s->info.image_height) {
        JSAMPROW row = rows + size_t(s->info.next_scanline) * size_t(w) * size_t(components);
        jpeg_write_scanlines(&s->info, &row, 1);
    }
    jpeg_finish_compress(&s->info);
    jpeg_destroy_compress(&s->info);
    return true;
}

struct PngWriter {
    png_structp png;
    png_infop info;
    std::string* file;
};

[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_warned(png_structp, png_const_charp) {}

void png_append(png_structp png, png_bytep data, size_t size) {
    bool held = true;
    try {
        static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        held = false;
    }
    if (!held) png_error(png, "out of memory");
}

void png_flush_nothing(png_structp) {}

bool png_run(PngWriter* s, int w, int h, int colour_type, int depth, bool interlaced, const png_color* palette,
             int palette_size, const png_byte* alphas, int alpha_count, png_bytep* rows) {
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_warned);
    if (!s->png) return false;
    s->info = png_create_info_struct(s->png);
    if (!s->info) {
        png_destroy_write_struct(&s->png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(s->png))) {
        png_destroy_write_struct(&s->png, &s->info);
        return false;
    }
    png_set_write_fn(s->png, s->file, png_append, png_flush_nothing);
    png_set_IHDR(s->png, s->info, png_uint_32(w), png_uint_32(h), depth, colour_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(s->png, s->info, palette, palette_size);
    if (alpha_count > 0) png_set_tRNS(s->png, s->info, alphas, alpha_count, nullptr);
    png_write_info(s->png, s->info);
    png_write_image(s->png, rows);
    png_write_end(s->png, s->info);
    png_destroy_write_struct(&s->png, &s->info);
    return true;
}

// Writes the whole file, or removes it when anything failed.
bool write_bytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

// `count` copies of the `size` bytes at `piece`.
std::string repeated(const char* piece, size_t size, uint64_t count) {
    std::string out;
    out.reserve(size_t(count) * size);
    for (uint64_t n = 0; n < count; ++n) out.append(piece, size);
    return out;
}

unsigned channel(uint32_t px, int shift) { return (px >> shift) & 255; }

uint32_t get_be(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(bytes[at + i]);
    return v;
}

void put_be(std::string& bytes, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) bytes.push_back(char(v >> shift & 255));
}

// Runs the whole of `size` bytes through the deflater with `flush` and gives
// what it wrote.
std::string deflate_all(z_stream* z, const char* data, size_t size, int flush) {
    std::string out;
    unsigned char buffer[1 << 16];
    z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z->avail_in = uInt(size);
    do {
        z->next_out = buffer;
        z->avail_out = sizeof buffer;
        deflate(z, flush);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z->avail_out);
    } while (z->avail_out == 0);
    return out;
}

// Rewrites the image data of the PNG `file` as one zlib stream of the rows
// libpng wrote followed by `zeros` zero bytes, in chunks of 8 KiB as libpng
// writes them. A flushed MiB of zeros refers to nothing before it, so it is
// compressed once and repeated: gigabytes take no time to make.
bool add_zeros_after_rows(std::string& file, uint64_t zeros) {
    std::string packed;  // the image data of every IDAT chunk
    size_t first = 0, end = 0;
    for (size_t at = 8; at + 12 <= file.size(); at += 12 + get_be(file, at)) {
        if (file.compare(at + 4, 4, "IDAT") != 0) continue;
        if (!first) first = at;
        packed.append(file, at + 8, get_be(file, at));
        end = at + 12 + get_be(file, at);
    }
    if (!first) return false;

    z_stream in{};
    if (inflateInit(&in) != Z_OK) return false;
    std::string rows;
    unsigned char buffer[1 << 16];
    in.next_in = reinterpret_cast<Bytef*>(packed.data());
    in.avail_in = uInt(packed.size());
    int inflated;
    do {
        in.next_out = buffer;
        in.avail_out = sizeof buffer;
        inflated = inflate(&in, Z_NO_FLUSH);
        rows.append(reinterpret_cast<const char*>(buffer), sizeof buffer - in.avail_out);
    } while (inflated == Z_OK);
    inflateEnd(&in);
    if (inflated != Z_STREAM_END) return false;

    // A zlib header (32 KiB window, best compression), raw deflate, and the
    // Adler-32 of rows and zeros: zeros leave its low half as it is and add
    // that half once for each to the high half.
    std::string stream = "\x78\xDA";
    z_stream out{};
    if (deflateInit2(&out, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    stream += deflate_all(&out, rows.data(), rows.size(), Z_FULL_FLUSH);
    constexpr uint64_t kPiece = 1 << 20;
    const std::string piece_zeros(kPiece, '\0');
    if (zeros >= kPiece) {
        const std::string piece = deflate_all(&out, piece_zeros.data(), kPiece, Z_FULL_FLUSH);
        for (uint64_t n = zeros / kPiece; n > 0; --n) stream += piece;
    }
    stream += deflate_all(&out, piece_zeros.data(), size_t(zeros % kPiece), Z_FINISH);
    deflateEnd(&out);
    const uint32_t adler = uint32_t(adler32(1, reinterpret_cast<const Bytef*>(rows.data()), uInt(rows.size())));
    const uint64_t low = adler & 0xFFFF, high = (adler >> 16) + low * (zeros % 65521);
    put_be(stream, uint32_t(high % 65521 << 16 | low));

    std::string rewritten = file.substr(0, first);
    for (size_t at = 0; at < stream.size(); at += 8192) {
        const size_t size = std::min<size_t>(8192, stream.size() - at);
        put_be(rewritten, uint32_t(size));
        const size_t typed = rewritten.size();
        rewritten += "IDAT";
        rewritten.append(stream, at, size);
        const auto* typed_data = reinterpret_cast<const Bytef*>(rewritten.data() + typed);
        put_be(rewritten, uint32_t(crc32(0, typed_data, uInt(size + 4))));
    }
    file = rewritten + file.substr(end);
    return true;
}

}  // namespace

bool write_jpg(const std::string& path, int w, int h, const std::vector<uint32_t>& argb, JpegOptions o) {
    const std::string bytes = jpg_bytes(w, h, argb, o);
    return !bytes.empty() && write_bytes(path, bytes);
}

std::string jpg_bytes(int w, int h, const std::vector<uint32_t>& argb, JpegOptions o) {
    if (w <= 0 || h <= 0 || argb.size() != size_t(w) * size_t(h)) return {};
    const int components = o.colour == JpegColour::Grey ? 1 : o.colour == JpegColour::AdobeCmyk ? 4 : 3;
    std::vector<unsigned char> samples;
    samples.reserve(argb.size() * size_t(components));
    for (uint32_t px : argb) {
        const unsigned r = channel(px, 16), g = channel(px, 8), b = channel(px, 0);
        if (o.colour == JpegColour::Grey) {
            samples.push_back((unsigned char)((299 * r + 587 * g + 114 * b + 500) / 1000));
        } else if (o.colour == JpegColour::AdobeCmyk) {
            // Inverted inks: 255 is none. C = 255 - R, stored as R.
            for (unsigned v : {r, g, b, 255u}) samples.push_back((unsigned char)v);
        } else {
            for (unsigned v : {r, g, b}) samples.push_back((unsigned char)v);
        }
    }
    const J_COLOR_SPACE space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    JpegWriter s;
    const bool made = jpeg_run(&s, w, h, components, space, &o, samples.data());
    std::string file;
    if (made && s.file_size >= 2) {
        file.assign(reinterpret_cast<const char*>(s.file), s.file_size);
        // After the start marker FF D8: comments FF FE of length 2, no data.
        file.insert(2, repeated("\xFF\xFE\x00\x02", 4, o.empty_comments_after_start));
    }
    std::free(s.file);
    return file;
}

bool write_png(const std::string& path, int w, int h, const std::vector<uint32_t>& argb, PngOptions o) {
    const std::string bytes = png_bytes(w, h, argb, o);
    return !bytes.empty() && write_bytes(path, bytes);
}

std::string png_bytes(int w, int h, const std::vector<uint32_t>& argb, PngOptions o) {
    if (w <= 0 || h <= 0 || argb.size() != size_t(w) * size_t(h)) return {};
    if (o.layout == PngLayout::Palette) o.bit_depth = 8;
    if (o.bit_depth != 8 && o.bit_depth != 16) return {};
    const int bytes = o.bit_depth / 8;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    std::vector<uint32_t> entries;  // the palette's pixels
    int channels = 0, colour_type = 0;
    switch (o.layout) {
        case PngLayout::Rgba: channels = 4, colour_type = PNG_COLOR_TYPE_RGB_ALPHA; break;
        case PngLayout::Rgb: channels = 3, colour_type = PNG_COLOR_TYPE_RGB; break;
        case PngLayout::Grey: channels = 1, colour_type = PNG_COLOR_TYPE_GRAY; break;
        case PngLayout::GreyAlpha: channels = 2, colour_type = PNG_COLOR_TYPE_GRAY_ALPHA; break;
        case PngLayout::Palette: channels = 1, colour_type = PNG_COLOR_TYPE_PALETTE; break;
    }
    std::vector<png_byte> data;
    data.reserve(argb.size() * size_t(channels * bytes));
    const auto put = [&](unsigned v) {
        data.push_back(png_byte(v));
        if (bytes == 2) data.push_back(png_byte(v));  // v * 257, high byte first
    };
    for (uint32_t px : argb) {
        const unsigned a = channel(px, 24), r = channel(px, 16), g = channel(px, 8), b = channel(px, 0);
        switch (o.layout) {
            case PngLayout::Rgba: for (unsigned v : {r, g, b, a}) put(v); break;
            case PngLayout::Rgb: for (unsigned v : {r, g, b}) put(v); break;
            case PngLayout::Grey: put(g); break;
            case PngLayout::GreyAlpha: put(g), put(a); break;
            case PngLayout::Palette: {
                auto it = std::find(entries.begin(), entries.end(), px);
                if (it == entries.end()) {
                    if (entries.size() == 256) return {};
                    entries.push_back(px);
                    palette.push_back(png_color{png_byte(r), png_byte(g), png_byte(b)});
                    alphas.push_back(png_byte(a));
                    it = entries.end() - 1;
                }
                data.push_back(png_byte(it - entries.begin()));
                break;
            }
        }
    }
    if (std::all_of(alphas.begin(), alphas.end(), [](png_byte a) { return a == 255; })) alphas.clear();
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[size_t(y)] = data.data() + size_t(y) * size_t(w) * size_t(channels * bytes);
    std::string file;
    PngWriter s{nullptr, nullptr, &file};
    if (!png_run(&s, w, h, colour_type, o.bit_depth, o.interlaced, palette.empty() ? nullptr : palette.data(),
                 int(palette.size()), alphas.data(), int(alphas.size()), rows.data()) ||
        (o.zeros_after_rows > 0 && !add_zeros_after_rows(file, o.zeros_after_rows)))
        return {};
    if (o.empty_chunks_before_data > 0) {
        // Length 0, the type, and the CRC-32 of the type alone.
        std::string chunk(4, '\0');
        chunk += "prIv";
        put_be(chunk, uint32_t(crc32(0, reinterpret_cast<const Bytef*>("prIv"), 4)));
        // After the signature (8 bytes) and the header chunk (25 bytes).
        file.insert(33, repeated(chunk.data(), chunk.size(), o.empty_chunks_before_data));
    }
    return file;
}

}  // namespace picture_files
