/*
 * Opens a font held in memory through FreeType and answers questions about its metrics, characters
 * and outlines in unscaled font units. parse() builds the library and face inside an Impl, and the
 * other methods read through that Impl. outline() loads a glyph into the face's slot and has
 * FreeType walk it, calling the on_* functions below, which append segments to a Collector; the
 * finished list is moved into the result.
 */
#include "platform/raster/font_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <fmt/format.h>

namespace kalvex::raster {

// Each face owns its own FreeType library, so faces on different threads
// share nothing.
struct FontFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes first, since closing the library also destroys the faces opened from it. The
  // null checks cover a parse() that returned halfway.
  ~Impl() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<FontFace> FontFace::parse(ByteView bytes) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) {
    return std::unexpected(Error{ErrorKind::FontParse, "cannot start the font engine"});
  }
  const FT_Error opened = FT_New_Memory_Face(impl->library, bytes.data(),
                                             static_cast<FT_Long>(bytes.size()), 0, &impl->face);
  if (opened != 0) {
    return std::unexpected(Error{ErrorKind::FontParse, fmt::format("font parse error {}", opened)});
  }
  // The character map selected here is the one glyph_index() later searches, so a font without a
  // Unicode map is refused now rather than giving wrong glyphs.
  if (!FT_IS_SFNT(impl->face) || FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE) != 0) {
    return std::unexpected(Error{ErrorKind::FontParse, "font has no Unicode character map"});
  }
  return FontFace(std::move(impl));
}

std::uint16_t FontFace::units_per_em() const { return impl_->face->units_per_EM; }
std::int16_t FontFace::ascender() const { return impl_->face->ascender; }
std::int16_t FontFace::descender() const { return impl_->face->descender; }

std::uint32_t FontFace::glyph_index(char32_t c) const {
  return FT_Get_Char_Index(impl_->face, static_cast<FT_ULong>(c));
}

std::int32_t FontFace::advance(std::uint32_t glyph) const {
  FT_Fixed advance = 0;
  // FT_LOAD_NO_SCALE makes FreeType report plain font units instead of 16.16 fixed-point pixels,
  // so the cast needs no shift. A glyph whose advance cannot be read counts as 0 wide.
  if (FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<std::int32_t>(advance);
}

namespace {

struct Collector {
  std::vector<OutlineSegment> segments;
  float last_x = 0, last_y = 0, start_x = 0, start_y = 0;
  bool open = false;

  void close_contour() {
    // Adds the closing line only when the pen is away from the start, which avoids a zero-length
    // segment. A contour from (100, 0) that stops at (300, 0) gets a line back to (100, 0); one
    // that already ended at (100, 0) gets none.
    if (open && (last_x != start_x || last_y != start_y)) {
      segments.push_back({OutlineSegment::Verb::Line, 0, 0, 0, 0, start_x, start_y});
    }
    open = false;
  }
};

Collector& of(void* user) { return *static_cast<Collector*>(user); }

int on_move(const FT_Vector* to, void* user) {
  Collector& c = of(user);
  // The previous contour must be closed before start_x and start_y are overwritten, as its closing
  // line ends there. For the first contour, open is still false and nothing is added.
  c.close_contour();
  c.start_x = c.last_x = static_cast<float>(to->x);
  c.start_y = c.last_y = static_cast<float>(to->y);
  c.open = true;
  c.segments.push_back({OutlineSegment::Verb::Move, 0, 0, 0, 0, c.last_x, c.last_y});
  // Zero tells FreeType to go on; another value from a callback would abort the walk and make
  // outline() return nothing.
  return 0;
}

int on_line(const FT_Vector* to, void* user) {
  Collector& c = of(user);
  c.last_x = static_cast<float>(to->x);
  c.last_y = static_cast<float>(to->y);
  c.segments.push_back({OutlineSegment::Verb::Line, 0, 0, 0, 0, c.last_x, c.last_y});
  return 0;
}

int on_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  Collector& c = of(user);
  c.last_x = static_cast<float>(to->x);
  c.last_y = static_cast<float>(to->y);
  c.segments.push_back({OutlineSegment::Verb::Quad, static_cast<float>(control->x),
                        static_cast<float>(control->y), 0, 0, c.last_x, c.last_y});
  return 0;
}

int on_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  Collector& c = of(user);
  c.last_x = static_cast<float>(to->x);
  c.last_y = static_cast<float>(to->y);
  c.segments.push_back({OutlineSegment::Verb::Cubic, static_cast<float>(c1->x),
                        static_cast<float>(c1->y), static_cast<float>(c2->x),
                        static_cast<float>(c2->y), c.last_x, c.last_y});
  return 0;
}

}  // namespace

std::optional<GlyphOutline> FontFace::outline(std::uint32_t glyph) const {
  FT_Face face = impl_->face;
  // The order of the tests matters: the slot describes this glyph only once the load has
  // succeeded.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_contours <= 0) {
    return std::nullopt;
  }
  // The two zeros are the shift and delta FreeType applies to coordinates, so points arrive
  // unchanged.
  const FT_Outline_Funcs funcs{on_move, on_line, on_conic, on_cubic, 0, 0};
  Collector collector;
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &collector) != 0) return std::nullopt;
  // No further move follows the last contour, so on_move() cannot close it.
  collector.close_contour();
  FT_BBox box;
  // This is the control box, which also encloses off-curve points and can be larger than the ink.
  // A quadratic from (0, 0) to (100, 0) with its control point at (50, 100) rises to 50, yet y_max
  // is 100.
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  return GlyphOutline{std::move(collector.segments), static_cast<std::int32_t>(box.xMin),
                      static_cast<std::int32_t>(box.yMin), static_cast<std::int32_t>(box.xMax),
                      static_cast<std::int32_t>(box.yMax)};
}

}  // namespace kalvex::raster
