/*
 * Formats the PDF objects of a signature as text: signature and timestamp dictionaries, the form
 * field, the drawing objects of a visible signature, and plain data streams. Callers choose the
 * object numbers, and the objects refer to each other only through them. The two dictionaries are
 * made with a blank byte range and zeroed /Contents, and they report where both sit so that they
 * can be overwritten later without moving any byte.
 */
#include "core/incremental/sig_dict.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "core/incremental/producer.hpp"

namespace kalvex::incremental::sig_dict {
namespace {

#if defined(__APPLE__)
constexpr std::string_view kOsName = "MacOS";
#else
constexpr std::string_view kOsName = "Linux";
#endif

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

Bytes to_object(std::string_view text) { return to_bytes(text); }

// Gives an empty string when no producer is set, which leaves /Prop_Build out altogether.
std::string producer_record() {
  const auto& p = producer();
  if (!p) return {};
  std::string name;
  for (const char c : p->name) {
    // The name is written as a PDF name without escaping, so only characters that need none are
    // kept: "My App" becomes MyApp.
    const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      c == '.' || c == '-' || c == '_';
    if (keep) name += c;
  }
  if (name.empty()) name = "Kalvex";
  std::string version;
  for (const char c : p->version) {
    // The version sits in a literal string, where these three characters would need escaping.
    if (c != '(' && c != ')' && c != '\\') version += c;
  }
  return fmt::format("/Prop_Build<</App<</Name/{}/REx({})/OS[/{}]>>>>", name, version, kOsName);
}

// `head` must leave its dictionary open, because the closing ">>" is added here. Both recorded
// positions count from the object's first byte, so the object's file offset has to be added to get
// file positions.
PlaceholderObject placeholder_object(std::string head, std::size_t capacity) {
  PlaceholderObject object;
  std::string text = std::move(head);
  text += "/ByteRange [";
  object.byte_range_at = text.size();
  text += kByteRangePlaceholder;
  text += "]/Contents ";
  object.contents_at = text.size();
  text += '<';
  // Each byte takes two hex digits: a capacity of 16384 gives 32768 zeros, or 32770 characters
  // with the angle brackets.
  text.append(2 * capacity, '0');
  text += ">>>\nendobj\n";
  object.bytes = to_bytes(text);
  return object;
}

}  // namespace

std::string r(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == std::trunc(value)) {
    constexpr double kLimit = 9.2233720368547758e18;  // 2^63
    // Clamped first, because casting a double outside the 64-bit range is undefined.
    if (value >= kLimit) return std::to_string(std::numeric_limits<std::int64_t>::max());
    if (value <= -kLimit) return std::to_string(std::numeric_limits<std::int64_t>::min());
    return std::to_string(static_cast<std::int64_t>(value));
  }
  // fmt rounds the exact binary value, ties to even.
  std::string text = fmt::format("{:.3f}", value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A small negative such as -0.0001 is formatted as -0.000 and trimmed to -0.
  if (text == "-0") text = "0";
  return text;
}

// The range is two offset and length pairs, the first starting at 0. For /Contents at 1000, 32770
// long, in a file of 34000 bytes, the arguments 1000, 33770 and 230 cover everything around it.
// Spaces pad the text to the placeholder's length; a longer text is left as it is, and
// patch_placeholder() rejects it.
std::string byterange_content(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::string text = fmt::format("0 {} {} {}", a, b, c);
  if (text.size() < kByteRangePlaceholder.size()) text.resize(kByteRangePlaceholder.size(), ' ');
  return text;
}

PlaceholderObject sig_dict_object(std::uint32_t number, std::string_view signing_time,
                                  std::size_t capacity) {
  return placeholder_object(
      fmt::format(
          "{} 0 obj\n<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/ETSI.CAdES.detached/M({}){}",
          number, signing_time, producer_record()),
      capacity);
}

PlaceholderObject doctimestamp_dict_object(std::uint32_t number) {
  return placeholder_object(
      fmt::format("{} 0 obj\n<</Type/DocTimeStamp/Filter/Adobe.PPKLite/SubFilter/ETSI.RFC3161",
                  number),
      16384);
}

// One object serves as both form field and page widget. Its empty rectangle makes it invisible,
// and `title` is inserted without escaping.
Bytes sig_field_object(std::uint32_t number, std::uint32_t sig_number, pdf::Ref page,
                       std::string_view title) {
  return to_object(fmt::format(
      "{} 0 obj\n<</FT/Sig/Type/Annot/Subtype/Widget/Rect[0 0 0 0]/V {} 0 R/T({})/P {} {} R/F "
      "132>>\nendobj\n",
      number, sig_number, title, page.number, page.generation));
}

Bytes sig_field_object_visible(std::uint32_t number, std::uint32_t sig_number, pdf::Ref page,
                               std::string_view title, const WidgetRect& rect,
                               std::uint32_t form_number) {
  return to_object(fmt::format(
      "{} 0 obj\n<</FT/Sig/Type/Annot/Subtype/Widget/Rect[{} {} {} {}]/V {} 0 R/T({})/P {} {} "
      "R/F 132/AP<</N {} 0 R>>>>\nendobj\n",
      number, r(rect.x1), r(rect.y1), r(rect.x2), r(rect.y2), sig_number, title, page.number,
      page.generation, form_number));
}

// `data` must already be Flate-compressed RGB samples, since it is copied unchanged under that
// filter.
Bytes image_xobject_object(std::uint32_t number, std::uint32_t width, std::uint32_t height,
                           ByteView data) {
  Bytes out = to_object(
      fmt::format("{} 0 obj\n<</Type/XObject/Subtype/Image/Width {}/Height {}/ColorSpace/DeviceRGB/"
                  "BitsPerComponent 8/Filter/FlateDecode/Length {}>>\nstream\n",
                  number, width, height, data.size()));
  out.insert(out.end(), data.begin(), data.end());
  append(out, "\nendstream\nendobj\n");
  return out;
}

// An image fills a unit square, so for a 200 by 50 box the matrix "200 0 0 50 0 0" stretches it
// over the whole /BBox.
Bytes form_xobject_object(std::uint32_t number, std::uint32_t resources_number, double width,
                          double height) {
  const std::string w = r(width), h = r(height);
  // The inner q/Q pair draws the image over the box; the translation after it
  // draws nothing.
  const std::string content =
      fmt::format("q\nq\n{} 0 0 {} 0 0 cm\n/Im0 Do\nQ\n1 0 0 1 {} {} cm\nQ\n", w, h, w, h);
  return to_object(fmt::format(
      "{} 0 obj\n<</Type/XObject/Subtype/Form/FormType 1/BBox [0 0 {} {}]/Resources {} 0 "
      "R/Length {}>>\nstream\n{}\nendstream\nendobj\n",
      number, w, h, resources_number, content.size(), content));
}

// The lookup takes two steps: the form's resources point to the names dictionary, which maps the
// /Im0 drawn by the form to the image.
std::pair<Bytes, Bytes> form_resources_objects(std::uint32_t resources_number,
                                               std::uint32_t names_number,
                                               std::uint32_t image_number) {
  return {
      to_object(
          fmt::format("{} 0 obj\n<</XObject {} 0 R>>\nendobj\n", resources_number, names_number)),
      to_object(fmt::format("{} 0 obj\n<</Im0 {} 0 R>>\nendobj\n", names_number, image_number))};
}

// /Length counts the data alone, not the line break before "endstream". No filter is named, so the
// bytes are stored as given.
Bytes der_stream_object(std::uint32_t number, ByteView data) {
  Bytes out = to_object(fmt::format("{} 0 obj\n<</Length {}>>\nstream\n", number, data.size()));
  out.insert(out.end(), data.begin(), data.end());
  append(out, "\nendstream\nendobj\n");
  return out;
}

}  // namespace kalvex::incremental::sig_dict
