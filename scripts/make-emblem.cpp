// Draws the built-in signature emblem (core/appearance/emblem.png): on a
// transparent 1904 x 826 canvas, a red round seal with crescent and star, the
// word "e-imzalıdır" in red slanted script with a flourish, and a blue
// fountain pen. Run once by hand when the emblem changes:
//   g++ -std=c++20 scripts/make-emblem.cpp $(pkg-config --cflags --libs cairo) -o /tmp/make-emblem
//   /tmp/make-emblem core/appearance/emblem.png
#include <cairo.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;

void red(cairo_t* cr) { cairo_set_source_rgb(cr, 0.80, 0.07, 0.12); }
void white(cairo_t* cr) { cairo_set_source_rgb(cr, 1, 1, 1); }

void star(cairo_t* cr, double cx, double cy, double outer, double inner, double turn) {
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = turn + i * kPi / 5;
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

void seal(cairo_t* cr, double cx, double cy) {
  red(cr);
  cairo_set_line_width(cr, 30);
  cairo_arc(cr, cx, cy, 330, 0, 2 * kPi);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 10);
  cairo_arc(cr, cx, cy, 290, 0, 2 * kPi);
  cairo_stroke(cr);
  // A ring of small stars between the two circles' inner edge and the disc.
  for (int i = 0; i < 24; ++i) {
    const double a = i * 2 * kPi / 24;
    star(cr, cx + 255 * std::cos(a), cy + 255 * std::sin(a), 14, 6, a);
    cairo_fill(cr);
  }
  cairo_arc(cr, cx, cy, 225, 0, 2 * kPi);
  cairo_fill(cr);
  // Crescent: a white disc with a red disc cut out of it, opening to the right.
  white(cr);
  cairo_arc(cr, cx - 40, cy, 140, 0, 2 * kPi);
  cairo_fill(cr);
  red(cr);
  cairo_arc(cr, cx - 5, cy, 112, 0, 2 * kPi);
  cairo_fill(cr);
  white(cr);
  star(cr, cx + 120, cy, 58, 23, kPi);
  cairo_fill(cr);
}

void script_word(cairo_t* cr) {
  cairo_save(cr);
  red(cr);
  cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 130);
  cairo_matrix_t slant;
  cairo_matrix_init(&slant, 1, 0, -0.35, 1, 0, 0);  // extra slant for a handwritten look
  cairo_translate(cr, 790, 480);
  cairo_transform(cr, &slant);
  cairo_move_to(cr, 0, 0);
  cairo_show_text(cr, "e-imzalıdır");
  cairo_restore(cr);
  // The flourish: one long swash under the word that curls back at its end.
  red(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 16);
  cairo_move_to(cr, 770, 570);
  cairo_curve_to(cr, 960, 650, 1300, 500, 1560, 570);
  cairo_curve_to(cr, 1630, 590, 1620, 660, 1550, 635);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 8);
  cairo_move_to(cr, 840, 620);
  cairo_curve_to(cr, 1020, 665, 1200, 610, 1350, 630);
  cairo_stroke(cr);
}

void pen(cairo_t* cr) {
  cairo_save(cr);
  cairo_translate(cr, 1750, 400);
  cairo_scale(cr, 0.85, 0.85);
  cairo_rotate(cr, 0.4);  // top leaning right, nib down at the end of the word
  // Barrel.
  cairo_set_source_rgb(cr, 0.10, 0.32, 0.70);
  cairo_rectangle(cr, -38, -360, 76, 420);
  cairo_fill(cr);
  cairo_arc(cr, 0, -360, 38, kPi, 2 * kPi);
  cairo_fill(cr);
  // Cap band and clip.
  cairo_set_source_rgb(cr, 0.78, 0.80, 0.84);
  cairo_rectangle(cr, -40, -150, 80, 22);
  cairo_fill(cr);
  cairo_rectangle(cr, 26, -380, 12, 210);
  cairo_fill(cr);
  // Grip, darker blue.
  cairo_set_source_rgb(cr, 0.05, 0.18, 0.42);
  cairo_move_to(cr, -38, 60);
  cairo_line_to(cr, 38, 60);
  cairo_line_to(cr, 28, 130);
  cairo_line_to(cr, -28, 130);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Nib with its slit and breather hole.
  cairo_set_source_rgb(cr, 0.85, 0.87, 0.90);
  cairo_move_to(cr, -28, 130);
  cairo_line_to(cr, 28, 130);
  cairo_curve_to(cr, 30, 190, 12, 250, 0, 290);
  cairo_curve_to(cr, -12, 250, -30, 190, -28, 130);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.05, 0.18, 0.42);
  cairo_arc(cr, 0, 185, 8, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_set_line_width(cr, 4);
  cairo_move_to(cr, 0, 193);
  cairo_line_to(cr, 0, 288);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-emblem OUT.png\n");
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1904, 826);
  cairo_t* cr = cairo_create(surface);
  seal(cr, 400, 413);
  script_word(cr);
  pen(cr);
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
