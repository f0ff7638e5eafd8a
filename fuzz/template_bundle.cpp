// A template bundle as the page hands it in: read, checked, cleaned and
// written again. A bundle that reads must read back from both texts the
// writer makes of it, with the same checksum and the same findings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/templates/bundle.hpp"
#include "core/templates/checksum.hpp"
#include "core/templates/validate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex::templates::bundle;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto bundle = parse_bundle(text);
  if (!bundle) return 0;
  const auto findings = validate_bundle(*bundle);
  const std::string checksum = compute_checksum(*bundle);
  for (const std::string& written : {bundle_to_compact(*bundle), bundle_to_pretty(*bundle)}) {
    const auto again = parse_bundle(written);
    if (!again) std::abort();
    if (compute_checksum(*again) != checksum) std::abort();
    if (validate_bundle(*again).size() != findings.size()) std::abort();
    if (bundle_to_compact(*again) != bundle_to_compact(*bundle)) std::abort();
  }
  sanitize_bundle(*bundle);
  for (const auto& slot : bundle->template_record.slots) {
    const PolicyLeaks leaks = policy_leaks(slot.appearance.text_lines);
    if (leaks.cert_values != 0 || leaks.email_lines != 0) std::abort();
  }
  return 0;
}
