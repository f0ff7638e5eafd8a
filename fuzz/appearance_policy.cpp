// An appearance policy from a bundle file. A policy that reads must read
// back the same from both texts the writer makes of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/appearance/policy_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex::appearance;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto policy = policy_from_text(text);
  if (!policy) return 0;
  const auto compact = policy_from_text(policy_to_compact(*policy));
  const auto indented = policy_from_text(policy_to_indented(*policy, 1));
  const auto from_value = policy_from_value(policy_to_value(*policy));
  if (!compact || !indented || !from_value) std::abort();
  if (policy_to_compact(*compact) != policy_to_compact(*policy)) std::abort();
  if (policy_to_compact(*indented) != policy_to_compact(*policy)) std::abort();
  if (policy_to_compact(*from_value) != policy_to_compact(*policy)) std::abort();
  return 0;
}
