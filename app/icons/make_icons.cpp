// make-icons WORDMARK OUTDIR SIZE...: makes the application's icons from the
// product wordmark (an SVG whose square emblem sits at 4,14 with a side of
// 82, the name drawn beside it as a <text> element): OUTDIR/icon.svg, the
// emblem alone as a scalable icon, a PNG of each SIZE named "<n>x<n>.png"
// (and "128x128@2x.png" at 256), and window-icon.rgba, the 32 x 32 icon as
// unencoded 8-bit RGBA rows (4,096 bytes; 32 must be among the sizes). A
// build tool: the build runs it whenever the wordmark changes.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWindowIconSize = 32;

bool fail(const std::string& why) {
  std::fprintf(stderr, "make-icons: %s\n", why.c_str());
  return false;
}

// The wordmark without its name, cropped to the emblem.
std::string emblem_svg(const std::string& wordmark) {
  std::string svg = std::regex_replace(wordmark, std::regex(R"(<text[\s\S]*?</text>\s*)"), "");
  return std::regex_replace(svg, std::regex(R"(viewBox="[^"]*" width="[^"]*" height="[^"]*")"),
                            R"(viewBox="4 14 82 82" width="82" height="82")");
}

GdkPixbuf* render(const std::string& svg, int size) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
  if (loader == nullptr) return nullptr;
  gdk_pixbuf_loader_set_size(loader, size, size);
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()), svg.size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

bool write_png(GdkPixbuf* pixbuf, const std::string& path) {
  return gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr)
             ? true
             : fail("cannot write " + path);
}

// Rows of exactly width * 4 bytes, whatever the pixbuf's own row stride.
bool write_rgba(GdkPixbuf* pixbuf, const std::string& path) {
  if (gdk_pixbuf_get_n_channels(pixbuf) != 4) return fail("the rendered icon has no alpha");
  std::ofstream out(path, std::ios::binary);
  const int width = gdk_pixbuf_get_width(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int row = 0; row < gdk_pixbuf_get_height(pixbuf); ++row) {
    out.write(reinterpret_cast<const char*>(pixels + row * gdk_pixbuf_get_rowstride(pixbuf)),
              width * 4);
  }
  return out.good() ? true : fail("cannot write " + path);
}

bool make_icons(const std::string& wordmark_path, const std::string& outdir,
                const std::vector<int>& sizes) {
  std::ifstream in(wordmark_path, std::ios::binary);
  std::stringstream wordmark;
  wordmark << in.rdbuf();
  if (!in) return fail("cannot read " + wordmark_path);
  const std::string svg = emblem_svg(wordmark.str());
  std::ofstream(outdir + "/icon.svg", std::ios::binary) << svg;
  for (const int size : sizes) {
    GdkPixbuf* pixbuf = render(svg, size);
    if (pixbuf == nullptr) return fail("the SVG loader of gdk-pixbuf cannot draw the emblem");
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    bool ok = write_png(pixbuf, outdir + "/" + name + ".png");
    if (size == 256) ok = ok && write_png(pixbuf, outdir + "/128x128@2x.png");
    if (size == kWindowIconSize) ok = ok && write_rgba(pixbuf, outdir + "/window-icon.rgba");
    g_object_unref(pixbuf);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 3; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (argc < 4 || std::ranges::find(sizes, kWindowIconSize) == sizes.end() ||
      std::ranges::any_of(sizes, [](int size) { return size <= 0; })) {
    std::fprintf(stderr, "usage: make-icons WORDMARK OUTDIR SIZE... (32 among them)\n");
    return 2;
  }
  return make_icons(argv[1], argv[2], sizes) ? 0 : 1;
}
