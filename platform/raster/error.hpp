#pragma once

#include <expected>
#include <string>

namespace kalvex::raster {

enum class ErrorKind {
  InvalidSize,  // a pixmap dimension of 0 or one that cannot be addressed
  TooLarge,     // a decoded image above the caller's byte limit
  PngDecode,    // bytes that are not a readable PNG
  PngEncode,    // the encoder refused the pixmap
  FontParse,    // bytes that are not a usable TrueType face
  Path,         // the rasteriser refused a path
};

struct Error {
  ErrorKind kind;
  std::string detail;  // English, for the log
};

// "raster: <detail>".
std::string display(const Error& e);

template <class T>
using Result = std::expected<T, Error>;

}  // namespace kalvex::raster
