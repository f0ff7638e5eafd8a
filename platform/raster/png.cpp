/*
 * Converts between PNG bytes in memory and premultiplied pixmaps through libpng. decode_png() goes
 * in stages: signature, header, size limit, row format, rows, and last the multiplication by
 * alpha. encode_png() undoes that multiplication on a copy and writes the copy out. libpng reaches
 * the input and output through callbacks, and its errors land in a message buffer that the calling
 * function turns into an Error.
 */
#include "platform/raster/png.hpp"

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace kalvex::raster {
namespace {

// libpng reports errors by longjmp. Only the three small functions below call
// setjmp, and they hold nothing that needs a destructor across it.
struct Reader {
  ByteView input;
  std::size_t offset = 0;
  char message[128] = {};
};

// Serves decoding and encoding alike: the error pointer is the message array of a Reader or a
// Writer, and both must hold the 128 bytes written here. libpng does not allow an error handler to
// return, hence the jump to the latest setjmp.
void on_error(png_structp png, png_const_charp text) {
  auto* sink = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(sink, 128, "%s", text);
  png_longjmp(png, 1);
}

// Installed so that libpng does not print warnings to standard error, as its default handler does.
void on_warning(png_structp, png_const_charp) {}

void read_input(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  // Compares with what is left instead of adding length to offset, so a large length cannot
  // overflow. png_error() does not return, so the copy below runs only with enough input.
  if (reader->input.size() - reader->offset < length) png_error(png, "truncated PNG data");
  std::memcpy(out, reader->input.data() + reader->offset, length);
  reader->offset += length;
}

struct ReadHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Runs on every way out of decode_png(), including after a failed stage; info may still be null
  // if creating it failed.
  ~ReadHandles() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct Header {
  png_uint_32 width = 0, height = 0;
};

bool read_header(ReadHandles& h, Header& header) {
  // Every stage sets its own jump point, because one is valid only until the function that called
  // setjmp returns. An error raised in this stage comes back here and ends it with false.
  if (setjmp(png_jmpbuf(h.png))) return false;
  png_read_info(h.png, h.info);
  header.width = png_get_image_width(h.png, h.info);
  header.height = png_get_image_height(h.png, h.info);
  return true;
}

// Asks for RGBA8 rows. libpng allocates (and clears) its row buffers here, so
// this runs only once the image is known to be within the limit.
bool request_rgba(ReadHandles& h, const Header& header) {
  if (setjmp(png_jmpbuf(h.png))) return false;
  png_set_strip_16(h.png);
  png_set_packing(h.png);
  png_set_expand(h.png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_gray_to_rgb(h.png);
  // The filler gives an opaque alpha to images that still have none; where expansion has already
  // produced alpha from tRNS, it has no effect. All conversions must be requested before
  // png_read_update_info(), which works out the resulting row size.
  png_set_filler(h.png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(h.png);
  png_read_update_info(h.png, h.info);
  // Rows must be exactly four bytes a pixel, or the pointers set up in decode_png() would not
  // match what libpng writes: a width of 10 needs 40. A mismatch returns false without a message,
  // which decode_error() reports as an unsupported layout.
  return png_get_rowbytes(h.png, h.info) == static_cast<png_size_t>(header.width) * 4;
}

bool read_rows(ReadHandles& h, png_bytep* rows) {
  if (setjmp(png_jmpbuf(h.png))) return false;
  png_read_image(h.png, rows);
  // Reads on to the end chunk, so a file cut off after its last pixel row is still refused.
  png_read_end(h.png, nullptr);
  return true;
}

Error decode_error(const Reader& reader) {
  return Error{ErrorKind::PngDecode, reader.message[0]
                                         ? fmt::format("PNG decode: {}", reader.message)
                                         : std::string("PNG decode: unsupported layout")};
}

void premultiply(Pixmap& pixmap) {
  auto data = pixmap.data();
  for (std::size_t i = 0; i < data.size(); i += 4) {
    const unsigned a = data[i + 3];
    if (a == 255) continue;
    // Rounds to nearest: 200 at alpha 128 becomes (25600 + 127) / 255 = 100. At alpha 0 the colour
    // becomes 0 and is lost.
    for (int c = 0; c < 3; ++c)
      data[i + c] = static_cast<std::uint8_t>((data[i + c] * a + 127) / 255);
  }
}

}  // namespace

Result<Pixmap> decode_png(ByteView png, std::size_t max_bytes) {
  // The length test comes first because the comparison reads 8 bytes. They are not consumed:
  // offset starts at 0 and libpng reads the signature again.
  if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) {
    return std::unexpected(Error{ErrorKind::PngDecode, "PNG decode: not a PNG signature"});
  }
  // Declared before the handles so that it outlives them, since libpng keeps pointers to it and to
  // its message.
  Reader reader{png};
  ReadHandles h;
  h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader.message, on_error, on_warning);
  if (h.png == nullptr)
    return std::unexpected(Error{ErrorKind::PngDecode, "PNG decode: no memory"});
  h.info = png_create_info_struct(h.png);
  if (h.info == nullptr)
    return std::unexpected(Error{ErrorKind::PngDecode, "PNG decode: no memory"});
  png_set_read_fn(h.png, &reader, read_input);
  // Raises libpng's own limits on the sides to the format's maximum, which leaves the decision to
  // max_bytes.
  png_set_user_limits(h.png, 0x7fffffff, 0x7fffffff);

  Header header;
  if (!read_header(h, header)) return std::unexpected(decode_error(reader));
  // Both sides are at most 0x7fffffff, so the product fits 64 bits. Under the default limit 4096 x
  // 4096 needs exactly 67108864 bytes and passes, while one more row is refused.
  const std::uint64_t needed = static_cast<std::uint64_t>(header.width) * header.height * 4;
  if (needed > max_bytes) {
    return std::unexpected(
        Error{ErrorKind::TooLarge, fmt::format("PNG decode: {}x{} pixels need {} bytes, limit {}",
                                               header.width, header.height, needed, max_bytes)});
  }
  if (!request_rgba(h, header)) return std::unexpected(decode_error(reader));
  auto pixmap = Pixmap::create(header.width, header.height);
  if (!pixmap) return std::unexpected(pixmap.error());
  std::vector<png_bytep> rows(header.height);
  // The rows point straight into the pixmap, so libpng decodes in place. Both objects live in this
  // function, outside the one that calls setjmp, so their destructors still run when decoding
  // fails.
  for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = pixmap->pixel(0, y);
  if (!read_rows(h, rows.data())) return std::unexpected(decode_error(reader));
  premultiply(*pixmap);
  return pixmap;
}

namespace {

struct Writer {
  Bytes out;
  char message[128] = {};
};

void write_output(png_structp png, png_bytep data, png_size_t length) {
  auto* writer = static_cast<Writer*>(png_get_io_ptr(png));
  writer->out.insert(writer->out.end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush.
void flush_output(png_structp) {}

struct WriteHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteHandles() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool write_image(WriteHandles& h, png_uint_32 width, png_uint_32 height, png_bytep* rows) {
  if (setjmp(png_jmpbuf(h.png))) return false;
  png_set_IHDR(h.png, h.info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(h.png, h.info);
  png_write_image(h.png, rows);
  png_write_end(h.png, nullptr);
  return true;
}

Bytes straight_alpha(const Pixmap& pixmap) {
  Bytes pixels(pixmap.data().begin(), pixmap.data().end());
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const unsigned a = pixels[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      // Alpha 0 is handled apart to avoid dividing by zero. Going back is not exact: 200 at alpha
      // 128 was stored as 100, and 100 / (128 / 255) + 0.5 is 199.7, which gives 199. The minimum
      // below catches channels larger than their alpha.
      const double value = a == 0 ? 0.0 : pixels[i + c] / (a / 255.0) + 0.5;
      pixels[i + c] = static_cast<std::uint8_t>(std::min(255.0, value));
    }
  }
  return pixels;
}

}  // namespace

Result<Bytes> encode_png(const Pixmap& pixmap) {
  Writer writer;
  WriteHandles h;
  h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, writer.message, on_error, on_warning);
  if (h.png == nullptr)
    return std::unexpected(Error{ErrorKind::PngEncode, "PNG encode: no memory"});
  h.info = png_create_info_struct(h.png);
  if (h.info == nullptr)
    return std::unexpected(Error{ErrorKind::PngEncode, "PNG encode: no memory"});
  png_set_write_fn(h.png, &writer, write_output, flush_output);
  // Signature images are mostly flat colour: fast compression and the Sub
  // filter alone keep them small at a third of the default encoding time.
  png_set_compression_level(h.png, 1);
  png_set_filter(h.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);

  // A copy, so the caller's pixmap stays premultiplied. The row pointers refer to it, so it must
  // live until write_image() returns.
  Bytes pixels = straight_alpha(pixmap);
  std::vector<png_bytep> rows(pixmap.height());
  for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
    rows[y] = pixels.data() + static_cast<std::size_t>(y) * pixmap.width() * 4;
  }
  if (!write_image(h, pixmap.width(), pixmap.height(), rows.data())) {
    return std::unexpected(
        Error{ErrorKind::PngEncode, fmt::format("PNG encode: {}", writer.message)});
  }
  return std::move(writer.out);
}

}  // namespace kalvex::raster
