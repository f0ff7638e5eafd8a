#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.hpp"
#include "platform/pdf/value.hpp"

// Byte templates of the objects a signature or document timestamp revision
// adds. Each gives the whole indirect object, "N 0 obj" to "endobj\n".
namespace kalvex::incremental::sig_dict {

inline constexpr std::string_view kByteRangePlaceholder = "0 0000000000 0000000000 0000000000";

// A dictionary with /ByteRange and /Contents placeholders, and where they sit
// inside its bytes, so they are patched in place and never searched for.
struct PlaceholderObject {
  Bytes bytes;
  std::size_t byte_range_at = 0;  // first byte of the byte-range placeholder
  std::size_t contents_at = 0;    // the "<" that opens /Contents
};

// A PDF number: whole values as integers, else at most three decimals with
// trailing zeros dropped.
std::string r(double value);

// "0 a b c", padded with spaces to the placeholder's 34 characters.
std::string byterange_content(std::uint64_t a, std::uint64_t b, std::uint64_t c);

// /M text, capacity in bytes of the DER container /Contents can hold.
PlaceholderObject sig_dict_object(std::uint32_t number, std::string_view signing_time,
                                  std::size_t capacity);
PlaceholderObject doctimestamp_dict_object(std::uint32_t number);

// `page` keeps the generation it is stored with.
Bytes sig_field_object(std::uint32_t number, std::uint32_t sig_number, pdf::Ref page,
                       std::string_view title);

struct WidgetRect {
  double x1, y1, x2, y2;
};
Bytes sig_field_object_visible(std::uint32_t number, std::uint32_t sig_number, pdf::Ref page,
                               std::string_view title, const WidgetRect& rect,
                               std::uint32_t form_number);

// A DeviceRGB image, 8 bits a component; `data` is the zlib-compressed rows.
Bytes image_xobject_object(std::uint32_t number, std::uint32_t width, std::uint32_t height,
                           ByteView data);
// A form that draws /Im0 over its whole width x height box.
Bytes form_xobject_object(std::uint32_t number, std::uint32_t resources_number, double width,
                          double height);
// The resources dictionary and the XObject name dictionary naming the image Im0.
std::pair<Bytes, Bytes> form_resources_objects(std::uint32_t resources_number,
                                               std::uint32_t names_number,
                                               std::uint32_t image_number);
Bytes der_stream_object(std::uint32_t number, ByteView data);

}  // namespace kalvex::incremental::sig_dict
