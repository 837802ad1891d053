// libjpeg-turbo and libpng behind one small interface. Both libraries report
// a failure by calling our handler, which must not return: it jumps back
// (longjmp) to the setjmp of the function that started the library. Those
// functions therefore hold only plain data, keep their state in a session
// struct owned by the caller, and free the library's state on either path.
#include "platform/image_decoders.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace plat::detail {

namespace {

// ---- JPEG

// The most memory the JPEG library may take for one picture (a progressive
// 4096 x 4096 colour picture keeps its coefficients, 96 MiB, while it reads).
constexpr long kMaxJpegMemory = 160L << 20;
// Far more scans than any encoder writes; many tiny scans over a large
// picture would only cost time.
constexpr int kMaxJpegScans = 100;

struct JpegSession {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf failed;
    uint32_t* out;        // the target's buffer once the header is read
    bool cmyk, inverted;  // decoded as CMYK samples, inks stored inverted
};

[[noreturn]] void jpeg_fail(j_common_ptr common) {
    std::longjmp(static_cast<JpegSession*>(common->client_data)->failed, 1);
}

// A warning means damaged data (a truncated file, a corrupt segment): the
// picture could not be loaded as it was made, so it is refused as well.
void jpeg_message(j_common_ptr common, int level) {
    if (level < 0) jpeg_fail(common);
}

void jpeg_silent(j_common_ptr) {}

void jpeg_progress(j_common_ptr common) {
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxJpegScans) jpeg_fail(common);
}

// The markers of a JPEG before its first scan, from its start marker on, up
// to `limit + 1`, walked as the library walks them: 0xFF, fill bytes 0xFF,
// the code, then a length for all but the standalone markers. Counting stops
// where the bytes are no marker (the library then meets the damage).
int jpeg_markers_before_scan(std::string_view b, int limit) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(b[at]); };
    size_t pos = 0;
    int count = 0;
    while (count <= limit && pos < b.size() && byte(pos) == 0xFF) {
        while (pos < b.size() && byte(pos) == 0xFF) ++pos;
        if (pos >= b.size()) break;
        const unsigned code = byte(pos++);
        if (code == 0x00 || code == 0xD9 || code == 0xDA) break;  // stuffed data, the end, the first scan
        ++count;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) continue;
        if (pos + 2 > b.size()) break;
        // A length below 2 moves the library on by the length's own 2 bytes.
        pos += std::max<size_t>(2, size_t(byte(pos)) << 8 | byte(pos + 1));
    }
    return count;
}

// Reads the header of a JPEG, and the pixels into the buffer the target gives
// for its size, into `outcome`. `s` lives with the caller so that nothing here changes between
// setjmp and a jump back.
void jpeg_run(JpegSession* s, const unsigned char* data, size_t size, const PixelTarget* target,
              DecodeOutcome* outcome) {
    std::memset(s, 0, sizeof *s);
    s->info.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = jpeg_fail;
    s->errors.emit_message = jpeg_message;
    s->errors.output_message = jpeg_silent;
    s->info.client_data = s;
    if (setjmp(s->failed)) {
        jpeg_destroy_decompress(&s->info);
        return;
    }
    jpeg_create_decompress(&s->info);
    s->info.mem->max_memory_to_use = kMaxJpegMemory;
    s->progress.progress_monitor = jpeg_progress;
    s->info.progress = &s->progress;
    jpeg_mem_src(&s->info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&s->info, TRUE) != JPEG_HEADER_OK) jpeg_fail(reinterpret_cast<j_common_ptr>(&s->info));
    outcome->size = {int(s->info.image_width), int(s->info.image_height)};
    if (outcome->size.known() && outcome->size.width <= kMaxPictureSide && outcome->size.height <= kMaxPictureSide &&
        target->buffer_for)
        s->out = target->buffer_for(target->context, outcome->size);
    if (!s->out) {
        jpeg_destroy_decompress(&s->info);
        return;
    }
    // Grey, YCbCr and RGB pictures come out as 32-bit pixels with an opaque
    // fourth byte; CMYK and YCCK as CMYK, converted by the caller.
    const J_COLOR_SPACE in = s->info.jpeg_color_space;
    if (in == JCS_CMYK || in == JCS_YCCK)
        s->info.out_color_space = JCS_CMYK;
    else if (in == JCS_GRAYSCALE || in == JCS_YCbCr || in == JCS_RGB)
        s->info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    else
        jpeg_fail(reinterpret_cast<j_common_ptr>(&s->info));
    jpeg_start_decompress(&s->info);
    if (s->info.output_width != s->info.image_width || s->info.output_height != s->info.image_height ||
        s->info.output_components != 4)
        jpeg_fail(reinterpret_cast<j_common_ptr>(&s->info));
    while (s->info.output_scanline < s->info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(s->out + size_t(s->info.output_scanline) * s->info.output_width);
        jpeg_read_scanlines(&s->info, &row, 1);
    }
    s->cmyk = s->info.out_color_space == JCS_CMYK;
    s->inverted = s->info.saw_Adobe_marker;
    // Whatever follows the last scan line does not change the picture.
    jpeg_destroy_decompress(&s->info);
    outcome->decoded = true;
}

// CMYK samples to opaque RGB. Pictures marked by Adobe store the inks
// inverted (255 = no ink), which is how almost every CMYK JPEG is written.
void cmyk_to_rgb(uint32_t* px, size_t count, bool inverted) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char k[4];
        std::memcpy(k, px + i, 4);
        if (!inverted)
            for (unsigned char& v : k) v = static_cast<unsigned char>(255 - v);
        const auto ink = [&](unsigned v) { return uint32_t((v * k[3] + 127) / 255); };
        px[i] = 0xFF000000u | ink(k[0]) << 16 | ink(k[1]) << 8 | ink(k[2]);
    }
}

DecodeOutcome jpeg_read(std::string_view bytes, const PixelTarget& target) {
    if (jpeg_markers_before_scan(bytes, kMaxPiecesBeforeImage) > kMaxPiecesBeforeImage) return {};
    JpegSession s;
    DecodeOutcome outcome;
    jpeg_run(&s, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &target, &outcome);
    if (outcome.decoded && s.cmyk)
        cmyk_to_rgb(s.out, size_t(outcome.size.width) * size_t(outcome.size.height), s.inverted);
    return outcome;
}

// ---- PNG

// What the PNG library may hold at once besides the pixels it writes into our
// buffer: its structures, a few rows and the inflater. A picture 4096 pixels
// wide of 16-bit RGBA needs a small part of it; an allocation beyond it fails
// and the picture is refused.
constexpr size_t kMaxPngWorkingBytes = 4u << 20;
// The most image data the library takes in at once.
constexpr size_t kPngDataPiece = 1024;

struct PngSession {
    png_structp png;
    png_infop info;
    const unsigned char* data;
    size_t size, pos;
    size_t held;       // bytes the library holds now
    int pieces;        // chunks before the image data
    bool image_data;   // the first image data chunk has begun
    uint32_t* out;     // the target's buffer once the header is read
    png_uint_32 rows;  // the picture's height while its rows are read, else 0
};

// Whether the library has decoded the last row (of the last pass, for an
// interlaced picture). Row numbers count within a pass, and every pass sees
// every row of the picture; past the last row of the last pass the pass
// number is 7, and past the last row of a plain picture the row number is its
// height.
bool png_rows_done(const PngSession* s) {
    return s->rows > 0 &&
           (png_get_current_pass_number(s->png) > 6 || png_get_current_row_number(s->png) >= s->rows);
}

[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_warned(png_structp, png_const_charp) {}

// The library's allocations, each with its size in front, counted against
// the session's budget.
constexpr size_t kPngBlockHeader = alignof(std::max_align_t);

png_voidp png_take(png_structp png, png_alloc_size_t bytes) {
    auto* s = static_cast<PngSession*>(png_get_mem_ptr(png));
    if (bytes > kMaxPngWorkingBytes - s->held) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPngBlockHeader + bytes));
    if (!block) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    s->held += bytes;
    return block + kPngBlockHeader;
}

void png_give(png_structp png, png_voidp p) {
    if (!p) return;
    auto* s = static_cast<PngSession*>(png_get_mem_ptr(png));
    unsigned char* block = static_cast<unsigned char*>(p) - kPngBlockHeader;
    png_alloc_size_t bytes;
    std::memcpy(&bytes, block, sizeof bytes);
    s->held -= bytes;
    std::free(block);
}

// Right after the last row the library would inflate the rest of the image
// data to the end of its stream (each kilobyte of it can inflate to a
// megabyte, all of it for nothing) and then read the chunks that follow.
// Nothing after the last row changes the picture, so the first read after it
// ends the decoding, as a success: a picture takes time for its pixels, not
// for its file.
//
// The chunks before the image data are counted as the library reads their
// headers, whatever it then does with them (skipped private chunks too):
// more than kMaxPiecesBeforeImage make a broken picture.
void png_read_bytes(png_structp png, png_bytep to, size_t count) {
    auto* s = static_cast<PngSession*>(png_get_io_ptr(png));
    if (png_rows_done(s)) png_longjmp(png, 1);
    if (count > s->size - s->pos) png_error(png, "truncated");
    std::memcpy(to, s->data + s->pos, count);
    s->pos += count;
    if (s->image_data || !(png_get_io_state(png) & PNG_IO_CHUNK_HDR)) return;
    if (count == 8 && std::memcmp(to + 4, "IDAT", 4) == 0)
        s->image_data = true;
    else if (++s->pieces > kMaxPiecesBeforeImage)
        png_error(png, "too many chunks");
}

void png_run(PngSession* s, const PixelTarget* target, DecodeOutcome* outcome) {
    s->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, s, png_fail, png_warned, s, png_take, png_give);
    if (!s->png) return;
    s->info = png_create_info_struct(s->png);
    if (!s->info) {
        png_destroy_read_struct(&s->png, nullptr, nullptr);
        return;
    }
    // Once the last row is decoded, whatever the library meets after it (the
    // end of our reading, or damage past the rows) leaves a whole picture.
    if (setjmp(png_jmpbuf(s->png))) {
        const bool done = png_rows_done(s);
        png_destroy_read_struct(&s->png, &s->info, nullptr);
        outcome->decoded = done;
        return;
    }
    png_set_read_fn(s->png, s, png_read_bytes);
    // Any size is reported; only one within the program's limit is decoded.
    png_set_user_limits(s->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Only the image data and what shapes its pixels (palette, transparency)
    // are read: every other chunk, texts, profiles and Exif included, is
    // skipped in small pieces whatever length it declares, never held.
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // The image data is taken in 1 KiB at a time (8 KiB by default): what is
    // left of it after the last row, inflated on before the reading stops,
    // then comes to at most about a megabyte.
    png_set_compression_buffer_size(s->png, kPngDataPiece);
    png_read_info(s->png, s->info);
    const png_uint_32 width = png_get_image_width(s->png, s->info), height = png_get_image_height(s->png, s->info);
    // The library refuses anything above 31 bits.
    outcome->size = {int(width), int(height)};
    if (width <= png_uint_32(kMaxPictureSide) && height <= png_uint_32(kMaxPictureSide) && target->buffer_for)
        s->out = target->buffer_for(target->context, outcome->size);
    if (!s->out) {
        png_destroy_read_struct(&s->png, &s->info, nullptr);
        return;
    }
    // Every layout to 8-bit RGBA: palette and low-depth grey expanded,
    // transparency to alpha, 16 bits to their high byte, grey to RGB, and an
    // opaque alpha added where the picture has none.
    png_set_expand(s->png);
    png_set_strip_16(s->png);
    png_set_gray_to_rgb(s->png);
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(s->png);
        png_set_filler(s->png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(s->png);
        png_set_filler(s->png, 0xFF, PNG_FILLER_BEFORE);
    }
    const int passes = png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    if (png_get_rowbytes(s->png, s->info) != size_t(width) * 4) png_error(s->png, "layout");
    s->rows = height;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(s->png, reinterpret_cast<png_bytep>(s->out + size_t(y) * width), nullptr);
    png_destroy_read_struct(&s->png, &s->info, nullptr);
    outcome->decoded = true;
}

DecodeOutcome png_read(std::string_view bytes, const PixelTarget& target, size_t* bytes_read) {
    PngSession s{};
    s.data = reinterpret_cast<const unsigned char*>(bytes.data());
    s.size = bytes.size();
    DecodeOutcome outcome;
    png_run(&s, &target, &outcome);
    if (bytes_read) *bytes_read = s.pos;
    return outcome;
}

bool is_jpeg(std::string_view b) { return b.size() >= 3 && b.compare(0, 3, "\xFF\xD8\xFF") == 0; }
bool is_png(std::string_view b) { return b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0; }

}  // namespace

DecodeOutcome decoder_read(std::string_view bytes, PixelTarget target, size_t* png_bytes_read) {
    DecodeOutcome outcome = is_jpeg(bytes)  ? jpeg_read(bytes, target)
                            : is_png(bytes) ? png_read(bytes, target, png_bytes_read)
                                            : DecodeOutcome{};
    if (!outcome.size.known()) outcome = {};
    return outcome;
}

}  // namespace plat::detail
