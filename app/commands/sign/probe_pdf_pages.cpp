/*
 * Measures the pages of a PDF held in memory. For each page reference it loads the object, looks
 * up MediaBox and Rotate through inherited, and derives size, corner and displayed size from them.
 * A document that cannot be parsed or has no pages is an error, while a missing or malformed
 * attribute falls back to a default.
 */
#include "app/commands/sign/probe_pdf_pages.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace kalvex::commands::sign {
namespace {

constexpr int kMaxInheritance = 32;
constexpr double kDefaultBox[4] = {0, 0, 612, 792};

std::array<double, 4> media_box(const pdf::Document& doc, const pdf::Value& page) {
  std::array<double, 4> box{kDefaultBox[0], kDefaultBox[1], kDefaultBox[2], kDefaultBox[3]};
  const auto value = inherited(doc, page, "MediaBox");
  const pdf::Array* array = value ? value->get<pdf::Array>() : nullptr;
  if (!array || array->size() != 4) return box;
  std::array<double, 4> numbers{};
  for (std::size_t i = 0; i < 4; ++i) {
    // One entry that is not a number discards the whole array, so a box never mixes read and
    // default values.
    if (!deref(doc, (*array)[i]).number(numbers[i])) return box;
  }
  return numbers;
}

std::uint32_t rotation(const pdf::Document& doc, const pdf::Value& page) {
  const auto value = inherited(doc, page, "Rotate");
  double angle = 0;
  if (!value || !value->number(angle) || std::isnan(angle)) return 0;
  // This is 2^63. Casting a double outside the int64 range is undefined, so such angles are
  // clamped first.
  constexpr double kMax = 9.2233720368547758e18;
  const std::int64_t whole = angle >= kMax    ? std::numeric_limits<std::int64_t>::max()
                             : angle <= -kMax ? std::numeric_limits<std::int64_t>::min()
                                              : static_cast<std::int64_t>(std::trunc(angle));
  // The remainder keeps the sign of the angle, so a turn is added and reduced again: -90 gives
  // 270, 450 gives 90.
  const std::int64_t reduced = ((whole % 360) + 360) % 360;
  return static_cast<std::uint32_t>(reduced);
}

}  // namespace

pdf::Value deref(const pdf::Document& doc, const pdf::Value& value) {
  return doc.resolve(value, 16);
}

std::optional<pdf::Value> inherited(const pdf::Document& doc, const pdf::Value& page,
                                    std::string_view key) {
  pdf::Value current = page;
  // The bound also ends the walk when Parent references form a loop.
  for (int examined = 0; examined < kMaxInheritance; ++examined) {
    const pdf::Dict* dict = current.dict();
    if (!dict) return std::nullopt;
    // The nearest dictionary with the key wins, even if its value later proves to have the wrong
    // type.
    if (const pdf::Value* found = dict->find(key)) return deref(doc, *found);
    const pdf::Value* parent = dict->find("Parent");
    const pdf::Ref* ref = parent ? parent->get<pdf::Ref>() : nullptr;
    if (!ref) return std::nullopt;
    auto next = doc.object(*ref);
    if (!next) return std::nullopt;
    current = std::move(*next);
  }
  return std::nullopt;
}

std::expected<std::vector<OpenPdfPage>, std::string> probe_pdf_pages(ByteView pdf) {
  // The document lives only inside this call, so it may borrow the bytes.
  auto doc = pdf::Document::parse_borrowed(pdf);
  if (!doc) return std::unexpected("PDF açılamadı. Dosya bozuk veya PDF olmayabilir.");
  auto refs = doc->pages();
  if (!refs) return std::unexpected("PDF açılamadı. Dosya bozuk veya PDF olmayabilir.");
  if (refs->empty()) return std::unexpected("PDF içinde sayfa bulunamadı.");
  std::vector<OpenPdfPage> pages;
  for (const pdf::Ref& ref : *refs) {
    auto object = doc->object(ref);
    // A page object that cannot be loaded is replaced by a default value, not dropped, so the
    // results stay aligned with the page order.
    const pdf::Value page = object ? std::move(*object) : pdf::Value{};
    const auto [x0, y0, x1, y1] = media_box(*doc, page);
    OpenPdfPage p;
    // The corners may come in either order: x values 612 and 0 give width 612 and left edge 0.
    p.wm = std::abs(x1 - x0);
    p.hm = std::abs(y1 - y0);
    p.rotate = rotation(*doc, page);
    p.llx = std::min(x0, x1);
    p.lly = std::min(y0, y1);
    const bool swapped = p.rotate == 90 || p.rotate == 270;
    p.base_width = swapped ? p.hm : p.wm;
    p.base_height = swapped ? p.wm : p.hm;
    pages.push_back(p);
  }
  return pages;
}

}  // namespace kalvex::commands::sign
