/*
 * Verifies a file against the built-in roots joined with the user's own, at the current time.
 */
#include "app/commands/verify/extra_roots.hpp"

#include "base/time.hpp"
#include "core/trust_store/store.hpp"
#include "core/verify/entry/verify_file.hpp"
#include "core/verify/roots/builtin.hpp"

namespace kalvex::commands::verify {

std::vector<Bytes> trust_anchors() {
  std::vector<Bytes> anchors = kalvex::verify::roots::all_trusted_root_ders();
  for (Bytes& root : trust_store::load_configured_extra_roots()) anchors.push_back(std::move(root));
  return anchors;
}

// Takes the anchors from the caller, so that a run over many files can load them once with
// trust_anchors() and reuse them. The clock is still read on each call, so two files of one run
// may be judged at slightly different times.
kalvex::verify::VerifyReport verify_now(std::string_view file_name, ByteView file,
                                        std::optional<ByteView> original,
                                        const std::vector<Bytes>& anchors) {
  return kalvex::verify::verify_named_file_with(file_name, file, original, anchors,
                                                time::unix_seconds(time::system_now()));
}

kalvex::verify::VerifyReport verify_file_with_extra_roots(std::string_view file_name, ByteView file,
                                                          std::optional<ByteView> original) {
  return verify_now(file_name, file, original, trust_anchors());
}

}  // namespace kalvex::commands::verify
