#include "core/trust_store/root_file_name.hpp"

#include <algorithm>

#include "base/hex.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/regex/regex.hpp"

namespace kalvex::trust_store {
namespace {

constexpr std::size_t kMaxStemLength = 60;
constexpr std::string_view kSpaceAndFullStops = " \t\n\v\f\r.";

// Every character that is not a letter, a digit, a blank, "-", "." or "_".
std::string kept_characters(std::string_view text) {
  static const auto pattern = regex::Regex::compile(R"([^\p{Alphabetic}\p{N} ._-])");
  if (!pattern || !utf8::is_valid(text)) return {};
  return pattern->replace_all(text, "").value_or("");
}

// "a..b" would be refused as a store file name.
std::string fold_full_stops(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != '.' || !out.ends_with('.')) out.push_back(c);
  }
  return out;
}

}  // namespace

std::string root_file_stem(const std::optional<std::string>& subject_cn) {
  const std::string kept = kept_characters(subject_cn.value_or(""));
  // White space and full stops are trimmed together, so a name made only of
  // both leaves nothing.
  std::string stem = fold_full_stops(text::trim(kept, kSpaceAndFullStops));
  std::ranges::replace(stem, ' ', '-');
  if (stem.empty()) return "kok-sertifika";
  return std::string(utf8::prefix(stem, kMaxStemLength));
}

std::string root_file_name(const std::optional<std::string>& subject_cn, ByteView der) {
  return root_file_stem(subject_cn) + "-" + hex::encode(crypto::sha256(der)).substr(0, 8) + ".crt";
}

bool is_store_file_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

}  // namespace kalvex::trust_store
