/*
 * Turns a resolved appearance into pixels or a PNG. render checks the size, computes the layout,
 * takes the prepared canvas or makes a blank one, then paints over it in order: picture band,
 * caption, dividers, text runs and finally the legal note. The runs come before the note because
 * the size they end up with limits the note's size. One Faces object goes through the measuring
 * and drawing steps, so widths and glyphs agree. Refused sizes and encoding failures come back as
 * Error values.
 */
#include "core/appearance/raster/render.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "core/appearance/layout/appearance_layout.hpp"
#include "core/appearance/raster/emblem_pixels.hpp"
#include "core/appearance/raster/legal_note.hpp"
#include "core/appearance/raster/text.hpp"
#include "core/appearance/unicode.hpp"
#include "platform/raster/path.hpp"
#include "platform/raster/png.hpp"

namespace kalvex::appearance::raster {

namespace gfx = ::kalvex::raster;
using layout::AppearanceLayout;
using layout::TextRun;

std::string display(const Error& e) { return "appearance: " + e.detail; }

namespace {

constexpr float kPixelsPerPoint = 4.1666665f;  // 300 / 72 in single precision
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Result<std::uint32_t> side_in_pixels(double points, const char* which) {
  if (!std::isfinite(points)) {
    return std::unexpected(
        Error{ErrorKind::SizeRefused, fmt::format("signature {} is not a finite number", which)});
  }
  const float product = static_cast<float>(points) * kPixelsPerPoint;
  const double rounded = std::round(static_cast<double>(product));
  // A large finite double can still become infinite in single precision, so the product is tested
  // too. Refusing anything above kMaxSide also keeps the cast below in range.
  if (!std::isfinite(product) || rounded > kMaxSide) {
    return std::unexpected(
        Error{ErrorKind::SizeRefused,
              fmt::format("signature {} of {} pt exceeds {} pixels", which, points, kMaxSide)});
  }
  // Zero and negative sides become one pixel instead of an error. 200 pt gives 833.33 and so 833;
  // 0.1 pt gives 0.42, rounds to 0 and is raised to 1.
  return static_cast<std::uint32_t>(std::max(1.0, rounded));
}

Result<void> check_size(std::uint32_t width, std::uint32_t height) {
  // The area is only computed once both sides are known to be in range. 8192 x 4096 is exactly 32
  // Mi pixels and passes; 8192 x 8192 is refused although each side is allowed.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      static_cast<std::uint64_t>(width) * height > kMaxArea) {
    return std::unexpected(Error{
        ErrorKind::SizeRefused,
        fmt::format("signature image of {}x{} pixels refused: each side must be 1 to {} and the "
                    "area at most {} pixels",
                    width, height, kMaxSide, kMaxArea)});
  }
  return {};
}

bool non_blank(const std::optional<std::string>& text) { return text && !is_blank(*text); }

const TextRun kCaptionRun{layout::kCaption, true, layout::kLegalRed};

// The caption's size: `scaled_span` (the room it should fill, times 100)
// over its width at size 100, clamped as min(hi, max(lo, v)). When the bounds
// cross (a low band or raster) the upper bound wins: the caption stays within
// its room and its size stays positive.
float caption_size(const Faces& faces, float scaled_span, float lo, float hi) {
  const float w100 = measure_width(faces, kCaptionRun, 100);
  // Written as a negation so that a NaN width takes the fallback as well as a zero one. Otherwise
  // a caption 400 wide at size 100 with 120 pixels to fill gets 12000 / 400 = 30 before clamping.
  if (!(w100 > 0)) return 8;
  return std::min(hi, std::max(lo, scaled_span / w100));
}

void draw_border(Pixmap& canvas, float width, float height) {
  const float bw = std::max(0.012f * height, 1.0f);
  // The path is inset by half the stroke width, so that a stroke centred on it ends at the canvas
  // edge instead of being cut in half. A height of 500 gives a width of 6 and a path 3 pixels in
  // from each side.
  const float left = 0.5f * bw, top = 0.5f * bw;
  const float right = width - bw + 0.5f * bw, bottom = height - bw + 0.5f * bw;
  if (right <= left || bottom <= top) return;
  gfx::Path path;
  path.move_to(left, top).line_to(right, top).line_to(right, bottom).line_to(left, bottom).close();
  (void)gfx::stroke_path(canvas, path, layout::kBlue, bw);
}

void draw_picture(Pixmap& canvas, gfx::PixmapView image, const layout::Box& band) {
  const float iw = static_cast<float>(image.width), ih = static_cast<float>(image.height);
  // The smaller ratio keeps the proportions and fits both sides, and the room left over is split
  // evenly. A 200 x 100 image in a 300 x 300 band gets k = 1.5, becomes 300 x 150 and starts 75
  // below the band's top.
  const float k = std::min(band.width / iw, band.height / ih);
  gfx::draw_pixmap_scaled(canvas, image, band.x + (band.width - iw * k) / 2,
                          band.y + (band.height - ih * k) / 2, k);
}

// The built-in emblem comes from the pixels built into the program; any
// other picture (a user's logo) is decoded here.
void draw_image(Pixmap& canvas, ByteView png, const layout::Box& band) {
  if (is_emblem_png(png)) {
    draw_picture(canvas, emblem_pixels(), band);
    return;
  }
  const auto image = gfx::decode_png(png);
  // Bytes that do not decode leave the band without a picture and raise no error. The disc with
  // initials does not step in, because draw_band chooses between the two by the presence of bytes
  // alone.
  if (image) draw_picture(canvas, *image, band);
}

void draw_emblem(Pixmap& canvas, const Faces& faces, const std::optional<std::string>& initials,
                 const layout::Box& band) {
  const float r = 0.5f * std::min(band.width, band.height) * 0.82f;
  if (r <= 0.5f) return;
  const float cx = band.x + 0.5f * band.width, cy = band.y + 0.5f * band.height;
  gfx::Path disc;
  disc.circle(cx, cy, r);
  (void)gfx::fill_path(canvas, disc, layout::kBlue);
  if (!initials || initials->empty()) return;
  const TextRun run{*initials, true, layout::kInitials};
  const float size = 0.9f * r;
  const Face& face = faces.bold_face;
  const float units = static_cast<float>(face.ascender() - face.descender());
  const float ascent = face.ascender() * size / units, descent = face.descender() * size / units;
  const float w = measure_width(faces, run, size);
  draw_glyphs(canvas, face, run.text, run.colour, cx - 0.5f * w, kInfinity,
              cy + (ascent + descent) / 2 - descent, size);
}

void draw_band(Pixmap& canvas, const Faces& faces, const ResolvedAppearance& r,
               const AppearanceLayout& l) {
  layout::Box band = l.band;
  const bool side = r.layout == Layout::ImageLeft || r.layout == Layout::ImageRight;
  // In side layouts the caption shares the band with the picture, so a copy of the band is
  // shortened first and the picture is then fitted to the rest. With c = 20 the band loses 27
  // pixels and the baseline lies 21 below its new bottom, which leaves 6 for descenders.
  if (side && r.legal_note) {
    const float c = caption_size(faces, 100 * band.width * 0.6f, 5, 0.24f * band.height);
    const float wc = measure_width(faces, kCaptionRun, c);
    band.height = std::max(band.height - 1.35f * c, 1.0f);
    draw_run(canvas, faces, kCaptionRun, band.x + std::max(0.0f, (band.width - wc) / 2),
             band.x + band.width + 0.5f, band.y + band.height + 1.05f * c, c);
  }
  if (r.image_bytes) {
    draw_image(canvas, *r.image_bytes, band);
  } else {
    draw_emblem(canvas, faces, r.logo_initials, band);
  }
}

void draw_corner_caption(Pixmap& canvas, const Faces& faces, const AppearanceLayout& l) {
  // The caption aims at 42% of the padded width, with a size from 6 up to 12% of the height. It is
  // then aligned to the right padding, but never starts left of the left one.
  const float c =
      caption_size(faces, std::max(l.width - 2 * l.pad, 1.0f) * 100 * 0.42f, 6, 0.12f * l.height);
  const float wc = measure_width(faces, kCaptionRun, c);
  draw_run(canvas, faces, kCaptionRun, std::max(l.width - l.pad - wc, l.pad), l.width, l.pad + c,
           c);
}

// Either divider, both or neither may be set. Thickness follows the picture's size, 4 pixels at a
// height of 1000, with a floor of 0.7 so that the line does not fade out in small pictures.
void draw_dividers(Pixmap& canvas, const AppearanceLayout& l) {
  if (l.horizontal_divider_y) {
    gfx::Path line;
    line.move_to(l.text.x, *l.horizontal_divider_y)
        .line_to(l.text.x + l.text.width, *l.horizontal_divider_y);
    (void)gfx::stroke_path(canvas, line, layout::kDivider, std::max(0.004f * l.height, 0.7f));
  }
  if (l.vertical_divider_x) {
    gfx::Path line;
    line.move_to(*l.vertical_divider_x, l.text.y)
        .line_to(*l.vertical_divider_x, l.text.y + l.text.height);
    (void)gfx::stroke_path(canvas, line, layout::kDivider, std::max(0.004f * l.width, 0.7f));
  }
}

float run_start(const AppearanceLayout& l, float width) {
  if (!l.centred) return l.text.x;
  // A line wider than the box starts at the left edge, so it overflows only to the right, where
  // the right limit cuts it.
  return std::max(l.text.x + (l.text.width - width) / 2, l.text.x);
}

// Draws the runs; returns the size that bounds the legal note.
// Scales the text sizes of a block of lines (each taking `line_factor` times
// its size) down so the block fits `height`; gives the block's height after.
float shrink_to_height(std::vector<float>& sizes, float line_factor, float height) {
  const auto block_height = [&] {
    float total = 0;
    for (float s : sizes) total += line_factor * s;
    return total;
  };
  const float total = block_height();
  if (total > 0 && total > height) {
    // One common factor keeps the lines in proportion. Sizes 20 and 10 with a line factor of 1.15
    // take 34.5 pixels; for a height of 23 both are multiplied by 2/3.
    for (float& s : sizes) s *= height / total;
  }
  return block_height();
}

float draw_fixed_size_runs(Pixmap& canvas, const Faces& faces, const AppearanceLayout& l) {
  const layout::Box& t = l.text;
  float s = l.base_size, line_h = l.line_height;
  float widest = 0;
  for (const TextRun& run : l.runs) widest = std::max(widest, measure_width(faces, run, s));
  if (widest > 0 && widest > t.width) {
    // All lines shrink together until the widest fits, but this step takes no size below 6 and
    // never enlarges. At size 12 with a widest line of 300, a box 200 wide gives size 8; a box 100
    // wide stops at 6, and the lines are cut at the right limit.
    const float q = std::min(1.0f, std::max(t.width / widest, 6 / std::max(s, 1.0f)));
    s *= q;
    line_h *= q;
  }
  const float n = static_cast<float>(l.runs.size());
  // The last line needs no step after it, so n lines take n - 1 steps plus one size. A block
  // taller than the box starts at its top instead of above it.
  const float block = std::max(n - 1, 0.0f) * line_h + s;
  float y = t.y + std::max((t.height - block) / 2, 0.0f) + s;
  // Half a pixel of slack, so that rounding in the summed advances does not drop the last glyph of
  // a line that just fits.
  const float right = t.x + t.width + 0.5f;
  for (const TextRun& run : l.runs) {
    draw_run(canvas, faces, run, run_start(l, measure_width(faces, run, s)), right, y, s);
    y += line_h;
  }
  return s;
}

float draw_automatic_size_runs(Pixmap& canvas, const Faces& faces, const AppearanceLayout& l) {
  const layout::Box& t = l.text;
  std::vector<float> sizes;
  for (const TextRun& run : l.runs) {
    const float w = measure_width(faces, run, 100);
    // The size at which the run fills 98% of the box, at most 44: a run 500 wide at size 100 in a
    // box of 200 gets 39.2. A run without width has nothing to divide by and takes the base size.
    sizes.push_back(w > 0 ? std::min(0.98f * t.width * 100 / w, 44.0f) : l.base_size);
  }
  // The first run sets the upper bound, so a short later line does not outgrow it.
  for (std::size_t i = 1; i < sizes.size(); ++i) sizes[i] = std::min(sizes[i], sizes[0]);
  const float block = shrink_to_height(sizes, 1.15f, t.height);
  float y = t.y + std::max((t.height - block) / 2, 0.0f);
  const float right = t.x + t.width + 0.5f;
  for (std::size_t i = 0; i < l.runs.size(); ++i) {
    // One size down to the baseline and about 0.15 after it add up to the 1.15 given to
    // shrink_to_height. The two must change together, or the block no longer fits or centres.
    y += sizes[i];
    draw_run(canvas, faces, l.runs[i], run_start(l, measure_width(faces, l.runs[i], sizes[i])),
             right, y, sizes[i]);
    y += sizes[i] * 0.14999998f;
  }
  return sizes.empty() ? l.base_size : sizes[0];
}

// Needs l.legal to be set.
void draw_legal_note(Pixmap& canvas, const Faces& faces, std::string_view note,
                     const AppearanceLayout& l, float text_size) {
  const layout::LegalBox& box = *l.legal;
  const std::vector<std::string> lines = legal_note_lines(faces, note);
  // The note stays no larger than the main text, though this cap never drops below 6. Fitting the
  // box height can still make the lines smaller than that.
  const float limit = std::max(text_size, 6.0f);
  std::vector<float> sizes;
  for (const std::string& line : lines) {
    const float w = measure_width_regular(faces, line, 100);
    sizes.push_back(w > 0 ? std::min(0.98f * l.inner_width * 100 / w, limit) : 8.0f);
  }
  const float block = shrink_to_height(sizes, 1.18f, box.height);
  // Aligned to the bottom: spare height ends up above the note. The steps in the loop add up to
  // the 1.18 used for the block.
  float y = box.top + box.height - block;
  const Face& face = faces.regular_face;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    y += sizes[i];
    const float w = measure_width_regular(faces, lines[i], sizes[i]);
    draw_glyphs(canvas, face, lines[i], layout::kLegalRed,
                l.pad + std::max((l.inner_width - w) / 2, 0.0f), l.pad + l.inner_width + 0.5f, y,
                sizes[i]);
    y += sizes[i] * 0.17999995f;
  }
}

}  // namespace

Result<PixelSize> pixel_size_for_points(double width_pt, double height_pt) {
  auto width = side_in_pixels(width_pt, "width");
  if (!width) return std::unexpected(width.error());
  auto height = side_in_pixels(height_pt, "height");
  if (!height) return std::unexpected(height.error());
  if (auto ok = check_size(*width, *height); !ok) return std::unexpected(ok.error());
  return PixelSize{*width, *height};
}

Result<Canvas> blank_canvas(std::uint32_t width, std::uint32_t height, bool border) {
  if (auto ok = check_size(width, height); !ok) return std::unexpected(ok.error());
  auto created = Pixmap::create(width, height);
  if (!created)
    return std::unexpected(Error{ErrorKind::SizeRefused, gfx::display(created.error())});
  Canvas canvas{std::move(*created), border};
  canvas.pixels.fill(layout::kBackground);
  if (border) draw_border(canvas.pixels, static_cast<float>(width), static_cast<float>(height));
  return canvas;
}

Result<Pixmap> render(const ResolvedAppearance& r, std::uint32_t width, std::uint32_t height,
                      std::optional<Canvas> ahead) {
  if (auto ok = check_size(width, height); !ok) return std::unexpected(ok.error());
  const AppearanceLayout l = layout::compute_layout(r, width, height);
  // The border is already painted on a prepared canvas, so a mismatch there rules it out just as a
  // wrong size does. It is then dropped without an error.
  const bool fits = ahead && ahead->border == l.border && ahead->pixels.width() == width &&
                    ahead->pixels.height() == height;
  auto blank = fits ? Result<Canvas>(std::move(*ahead)) : blank_canvas(width, height, l.border);
  if (!blank) return std::unexpected(blank.error());
  Pixmap canvas = std::move(blank->pixels);
  const Faces faces;  // parsed once for the whole picture
  if (l.band_shown) draw_band(canvas, faces, r, l);
  // Side layouts have their caption from draw_band, so only stacked ones get it in the corner.
  const bool stacked = r.layout == Layout::ImageTop || r.layout == Layout::ImageBottom;
  if (stacked && r.legal_note && l.band_shown) draw_corner_caption(canvas, faces, l);
  draw_dividers(canvas, l);

  // Without any runs, the layout's base size is what limits the legal note.
  float text_size = l.base_size;
  if (!l.runs.empty()) {
    text_size = l.fixed_size ? draw_fixed_size_runs(canvas, faces, l)
                             : draw_automatic_size_runs(canvas, faces, l);
  }
  if (non_blank(r.legal_note)) draw_legal_note(canvas, faces, *r.legal_note, l, text_size);
  return canvas;
}

Result<Bytes> render_png(const ResolvedAppearance& r, std::uint32_t width, std::uint32_t height) {
  // A refusal from render passes through unchanged; only a failed encoding becomes
  // ErrorKind::Encode.
  auto pixels = render(r, width, height);
  if (!pixels) return std::unexpected(pixels.error());
  auto png = gfx::encode_png(*pixels);
  if (!png) return std::unexpected(Error{ErrorKind::Encode, gfx::display(png.error())});
  return std::move(*png);
}

}  // namespace kalvex::appearance::raster
