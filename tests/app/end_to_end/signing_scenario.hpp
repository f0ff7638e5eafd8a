#pragma once

#include <filesystem>
#include <string>

#include "tests/app/end_to_end/driven_app.hpp"
#include "tests/tools/kalvex-ipc/signing_session.hpp"

namespace kalvex::testing {

// Signing on the real window against the peers of the signing harness: the
// SoftHSM2 token (its module approved in the data directory), the test PKI's
// loopback timestamp authority, OCSP responder and CRL server, the fake
// account service and the keyring on the suite's session bus.
class SigningScenario : public SigningSessionTest {
 protected:
  // A three-page document in the documents folder; its pages are the
  // objects 3, 4 and 5.
  std::filesystem::path add_three_page_pdf(const std::string& name) const;
  // The program's environment: the harness's hooks and peers.
  Env app_env() const { return environment({}); }
  // Starts the program, waits for main, signs in and opens `source`
  // through "Dosya > Aç…" (the test answers that dialog and the save
  // dialog after it with `source` and `output`), then draws a field on its
  // second page and chooses the token's RSA certificate.
  void open_and_place(DrivenApp& app, const std::filesystem::path& source,
                      const std::filesystem::path& output) const;
};

// The objects a file's last incremental update writes, by number.
std::vector<int> objects_in_update(const std::string& signed_text, std::size_t source_size);

}  // namespace kalvex::testing
