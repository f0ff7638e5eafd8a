// update-appearance-goldens: draws every golden appearance picture again and
// writes it over its file in the source tree (tests/fixtures/appearance),
// naming each file written. The golden test only ever compares; this is the
// one way to change what it compares with, after a deliberate change to the
// drawing. Look at every rewritten picture before committing it.
#include <filesystem>
#include <iostream>

#include "tests/support/appearance_goldens.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/temp_dir.hpp"

namespace fs = std::filesystem;
namespace support = kalvex::testing;

int main() {
  const support::TempDir work("update-goldens");
  const fs::path pki = work / "pki";
  if (const auto made = support::make_pki(pki); !made) {
    std::cerr << "the test PKI could not be made: " << made.error() << "\n";
    return 1;
  }
  for (const support::AppearanceGolden& golden : support::appearance_goldens()) {
    const fs::path drawn = work / (golden.name + ".png");
    if (const auto rendered =
            support::render_appearance(KALVEX_RENDER_APPEARANCE, golden, pki, drawn);
        !rendered) {
      std::cerr << rendered.error() << "\n";
      return 1;
    }
    std::error_code error;
    fs::copy_file(drawn, support::golden_picture(golden), fs::copy_options::overwrite_existing,
                  error);
    if (error) {
      std::cerr << support::golden_picture(golden).string() << ": " << error.message() << "\n";
      return 1;
    }
    std::cout << "rewrote " << support::golden_picture(golden).string() << "\n";
  }
  return 0;
}
