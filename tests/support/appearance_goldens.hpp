#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace kalvex::testing {

// One golden picture of tests/fixtures/appearance: its policy <name>.json,
// drawn at the given size, is kept as <name>.png.
struct AppearanceGolden {
  std::string name;
  std::string width_pt;
  std::string height_pt;
  std::vector<std::string> extra;  // further arguments of the render-appearance tool
};

const std::vector<AppearanceGolden>& appearance_goldens();

// The folder of the policies and their golden pictures, in the source tree.
std::filesystem::path appearance_fixtures();
std::filesystem::path golden_picture(const AppearanceGolden& golden);

// Draws `golden` with the render-appearance tool `tool` for the signer of the
// test PKI in `pki` into the PNG file `out`; the error says why it could not.
std::expected<void, std::string> render_appearance(const std::filesystem::path& tool,
                                                   const AppearanceGolden& golden,
                                                   const std::filesystem::path& pki,
                                                   const std::filesystem::path& out);

}  // namespace kalvex::testing
