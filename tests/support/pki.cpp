/*
 * Produces test certificates by running shell scripts through bash, with the key cache folder
 * handed over in the environment. make_pki fills a folder of the caller's choice and reports
 * failure as a value, whereas verify_pki makes one folder on first use and ends the process on
 * failure.
 */
#include "tests/support/pki.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/fixtures.hpp"
#include "tests/support/run.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::testing {

std::expected<void, std::string> make_pki(const std::filesystem::path& dir,
                                          const PkiOptions& options) {
  // An empty URL becomes an entry without a value rather than an empty string, which the script
  // would see as a variable that is set.
  const auto unless_empty = [](const std::string& value) -> std::optional<std::string> {
    if (value.empty()) return std::nullopt;  // also drops a value this process inherited
    return value;
  };
  RunOptions run_options;
  run_options.env = {{"PKI_KEY_CACHE", pki_key_cache().string()},
                     {"PKI_OCSP_URL", unless_empty(options.ocsp_url)},
                     {"PKI_CRL_URL", unless_empty(options.crl_url)}};
  const auto done = run(bash(), {make_pki_script().string(), dir.string()}, run_options);
  if (!done) return std::unexpected(done.error());
  // run reports an error only when the script could not be started; a script that ran and failed
  // shows up in its exit status.
  if (!done->status.success()) {
    return std::unexpected(fmt::format("make-pki.sh failed: {}{}", done->out, done->err));
  }
  return {};
}

const std::filesystem::path& verify_pki() {
  // The initializer of a local static runs once, even when several threads arrive together, so
  // later calls return the same folder without running the script.
  static const std::filesystem::path dir = [] {
    const std::filesystem::path out = temp_dir("kalvex-verify-pki");
    RunOptions run_options;
    run_options.env = {{"PKI_KEY_CACHE", pki_key_cache().string()}};
    const auto done =
        run(bash(), {KALVEX_SOURCE_DIR "/tests/fixtures/pki/make-verify-pki.sh", out.string()},
            run_options);
    if (!done || !done->status.success()) {
      // done holds either an error or a result, so the text comes from whichever is there.
      std::fprintf(stderr, "test fixture: make-verify-pki.sh failed: %s%s\n",
                   done ? done->out.c_str() : done.error().c_str(), done ? done->err.c_str() : "");
      std::abort();
    }
    return out;
  }();
  return dir;
}

}  // namespace kalvex::testing
