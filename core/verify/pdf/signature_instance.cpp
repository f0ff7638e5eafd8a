/*
 * Moves the readable signatures out of a list taken by value; indices in `dss_timestamped_by` are
 * not rewritten and still count positions in the full list.
 */
#include "core/verify/pdf/signature_instance.hpp"

namespace kalvex::verify::pdf {

std::vector<SignatureInstance> readable_instances(std::vector<SignatureEntry> entries) {
  std::vector<SignatureInstance> readable;
  for (SignatureEntry& entry : entries) {
    if (auto* instance = std::get_if<SignatureInstance>(&entry)) {
      readable.push_back(std::move(*instance));
    }
  }
  return readable;
}

}  // namespace kalvex::verify::pdf
