/*
 * Rewrites text through two regex rules in turn, first user directories, then file names, the
 * second working on the output of the first. If a rule fails to compile or to run, a fixed
 * placeholder replaces the whole text.
 */
#include "app/telemetry/scrub.hpp"

#include <array>
#include <optional>

#include "base/utf8.hpp"
#include "platform/regex/regex.hpp"

namespace kalvex::telemetry {
namespace {

struct Rule {
  regex::Regex pattern;
  std::string_view replacement;
};

std::optional<Rule> compile(std::string_view pattern, std::string_view replacement) {
  auto compiled = regex::Regex::compile(pattern);
  if (!compiled) return std::nullopt;
  return Rule{std::move(*compiled), replacement};
}

// Compiled once, on first use; shared read-only afterwards.
const std::array<std::optional<Rule>, 2>& rules() {
  static const std::array<std::optional<Rule>, 2> kRules = {
      compile(R"((?i)\b(?P<prefix>users|home)(?P<sep1>[/\\])[^/\\]+(?P<suffix>[/\\]))",
              "${prefix}${sep1}<user>${suffix}"),
      compile(R"((?P<sep>[/\\])[^/\\]{1,120}\.(?P<ext>[A-Za-z0-9]{1,8})\b)", "${sep}<file>.${ext}"),
  };
  return kRules;
}

// What is sent when scrubbing cannot run: nothing of the original text.
constexpr std::string_view kUnscrubbable = "<scrub failed>";

}  // namespace

std::string scrub_path_like_text(std::string_view text) {
  // Invalid UTF-8 is repaired first, so the patterns work on valid text.
  std::string out = utf8::is_valid(text) ? std::string(text) : utf8::lossy(text);
  for (const std::optional<Rule>& rule : rules()) {
    // Returning out here would let through text that had missed a rule.
    if (!rule) return std::string(kUnscrubbable);
    auto replaced = rule->pattern.replace_all(out, rule->replacement);
    if (!replaced) return std::string(kUnscrubbable);
    out = std::move(*replaced);
  }
  return out;
}

}  // namespace kalvex::telemetry
