/*
 * Holds the table of golden appearances and draws any one of them by running the tool on its
 * policy file. The entry's name ties the pieces together: it gives the policy, the picture and the
 * prefix of the error text. Comparing the drawn file with the golden picture is left to the
 * caller.
 */
#include "tests/support/appearance_goldens.hpp"

#include "tests/support/run.hpp"

namespace kalvex::testing {

namespace fs = std::filesystem;

const std::vector<AppearanceGolden>& appearance_goldens() {
  static const std::string logo = (appearance_fixtures() / "logo.png").string();
  // The same instant as the last entry's 11:05:09Z, since 11:05:09 plus three hours is 14:05:09.
  static const std::string signing_time = "2025-03-07T14:05:09+03:00";
  // The entries copy logo and signing_time, so both statics have to be initialised before this
  // one.
  static const std::vector<AppearanceGolden> goldens = {
      {"image-left-emblem", "200", "80", {"--emblem", "--time", signing_time}},
      {"image-right-initials", "200", "80", {"--time", signing_time}},
      {"image-top-logo", "150", "110", {"--image", logo, "--time", signing_time}},
      {"image-bottom-fixed", "170", "120", {"--time", signing_time}},
      // the default appearance's date line is at +03:00 whatever the offset given
      {"default-no-emblem", "200", "80", {"--emblem", "--time", "2025-03-07T11:05:09Z"}},
  };
  return goldens;
}

fs::path appearance_fixtures() { return fs::path(KALVEX_SOURCE_DIR) / "tests/fixtures/appearance"; }

fs::path golden_picture(const AppearanceGolden& golden) {
  return appearance_fixtures() / (golden.name + ".png");
}

std::expected<void, std::string> render_appearance(const fs::path& tool,
                                                   const AppearanceGolden& golden,
                                                   const fs::path& pki, const fs::path& out) {
  std::vector<std::string> args = {
      "--policy",    (appearance_fixtures() / (golden.name + ".json")).string(),
      "--cert",      (pki / "signer.der").string(),
      "--width-pt",  golden.width_pt,
      "--height-pt", golden.height_pt,
      "--out",       out.string()};
  args.insert(args.end(), golden.extra.begin(), golden.extra.end());
  const auto ran = run(tool, args);
  // Two failures are told apart: the tool could not be run at all, or it ran and ended without
  // success, in which case its own error output is passed on.
  if (!ran) return std::unexpected(ran.error());
  if (!ran->status.success()) return std::unexpected(golden.name + ": " + ran->err);
  return {};
}

}  // namespace kalvex::testing
