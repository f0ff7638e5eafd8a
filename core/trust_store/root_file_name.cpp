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

}  // namespace

std::string root_file_stem(const std::optional<std::string>& subject_cn) {
  const std::string kept = kept_characters(subject_cn.value_or(""));
  // White space and full stops are trimmed together, so a name made only of
  // both leaves nothing.
  std::string stem(text::trim(kept, kSpaceAndFullStops));
  std::ranges::replace(stem, ' ', '-');
  if (stem.empty()) return "kok-sertifika";
  return std::string(utf8::prefix(stem, kMaxStemLength));
}

std::string root_file_name(const std::optional<std::string>& subject_cn, ByteView der) {
  return root_file_stem(subject_cn) + "-" + hex::encode(crypto::sha256(der)).substr(0, 8) + ".crt";
}

}  // namespace kalvex::trust_store
