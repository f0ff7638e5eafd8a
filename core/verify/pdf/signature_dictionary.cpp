#include "core/verify/pdf/signature_dictionary.hpp"

namespace kalvex::verify::pdf {
namespace {

constexpr std::size_t kHeadFallback = 512;

std::string_view head(std::string_view file, std::size_t start) {
  if (start >= 2) {
    const std::size_t open = file.rfind("<<", start - 2);
    if (open != std::string_view::npos) return file.substr(open, start - open);
  }
  const std::size_t from = start < kHeadFallback ? 0 : start - kHeadFallback;
  return file.substr(from, start - from);
}

std::string_view tail(std::string_view file, std::size_t end) {
  int depth = 1;
  std::size_t i = end + 1;
  while (i + 1 < file.size()) {
    if (file[i] == file[i + 1] && (file[i] == '>' || file[i] == '<')) {
      depth += file[i] == '<' ? 1 : -1;
      if (depth == 0) return file.substr(end, i - end);
      i += 2;
    } else {
      ++i;
    }
  }
  return file.substr(end);
}

bool names_it(std::string_view region) {
  return region.find("ETSI.RFC3161") != std::string_view::npos ||
         region.find("DocTimeStamp") != std::string_view::npos;
}

}  // namespace

bool names_doc_timestamp(std::string_view file, std::size_t start, std::size_t end) {
  return names_it(head(file, start)) || names_it(tail(file, end));
}

}  // namespace kalvex::verify::pdf
