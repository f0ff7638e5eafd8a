/*
 * Rebuilds a policy directive by directive and adds sources to script-src on the way.
 * directives_of splits the text into trimmed views, which are valid only while the policy's text
 * lives, and with_script_sources joins them again.
 */
#include "app/web_assets/content_security_policy.hpp"

#include <vector>

namespace kalvex::web_assets {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> directives_of(std::string_view policy) {
  std::vector<std::string_view> directives;
  while (!policy.empty()) {
    const auto end = policy.find(';');
    const std::string_view directive = trimmed(policy.substr(0, end));
    if (!directive.empty()) directives.push_back(directive);
    // The last directive has to leave here: npos + 1 wraps to 0, which would remove nothing and
    // repeat the loop forever.
    if (end == std::string_view::npos) break;
    policy.remove_prefix(end + 1);
  }
  return directives;
}

// The space after the name keeps out longer names such as script-src-elem.
bool is_script_src(std::string_view directive) {
  return directive == "script-src" || directive.starts_with("script-src ");
}

}  // namespace

std::string with_script_sources(std::string_view policy,
                                std::span<const std::string_view> sources) {
  std::string out;
  // With the source "z", "img-src x;;script-src y" becomes "img-src x; script-src y z"; the empty
  // directive is dropped.
  for (const std::string_view directive : directives_of(policy)) {
    if (!out.empty()) out += "; ";
    out += directive;
    if (!is_script_src(directive)) continue;
    for (const std::string_view source : sources) {
      out += ' ';
      out += source;
    }
  }
  return out;
}

}  // namespace kalvex::web_assets
