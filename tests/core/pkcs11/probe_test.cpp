/*
 * Covers both ends of the module probe: the program run as a real child process with --probe, and
 * parse_probe_output, which reads the result back from such output. The child loads the module,
 * prints a marker, lists the certificates and prints one line of JSON. It exits with 0 for a
 * result, 2 for wrong usage and 4 when loading or listing fails.
 */
#include "core/pkcs11/probe.hpp"

#include <gtest/gtest.h>

#include "core/pkcs11/vendor.hpp"
#include "tests/fakes/pkcs11/fake_module.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/run.hpp"

namespace kalvex::pkcs11::probe {
namespace {

const std::filesystem::path kProgram = KALVEX_BIN_DIR "/kalvex-vivu-vevar";

TEST(ProbeChild, ReportsUsageLoadAndListingOutcomesByExitCode) {
  const std::string fake = testing::fake_module_path().string();
  // The marker comes after loading and before listing, so it tells the two failures with code 4
  // apart: the missing library prints none, the failed slot list does. A missing token is a normal
  // result with code 0. An upper-case vendor and a surplus argument do not stop the probe.
  const struct {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    int code;
    std::string out, err;
  } cases[] = {
      {{"--probe"}, {}, 2, "", "usage: --probe <module-path> [vendor]\n"},
      {{"--probe", "/nonexistent/lib.so", "akis"},
       {},
       4,
       "",
       "probe error: module load failed: /nonexistent/lib.so: dlopen: /nonexistent/lib.so: "
       "cannot open shared object file: No such file or directory\n"},
      {{"--probe", fake},
       {{"FAKE_P11_NO_TOKEN", "1"}},
       0,
       "<<KALVEX_MODULE_LOADED>>\nKALVEX_PROBE_RESULT {\"token_present\":false,\"certs\":[]}\n",
       ""},
      {{"--probe", fake, "AKIS", "ignored"},
       {{"FAKE_P11_EMPTY_SLOTS", "5"}},
       0,
       "<<KALVEX_MODULE_LOADED>>\nKALVEX_PROBE_RESULT {\"token_present\":true,\"certs\":[]}\n",
       ""},
      {{"--probe", fake},
       {{"FAKE_P11_SLOTLIST_RV", "0x30"}},
       4,
       "<<KALVEX_MODULE_LOADED>>\n",
       "probe error: PKCS#11 session error: C_GetSlotList failed: CKR_DEVICE_ERROR "
       "(0x00000030)\n"},
  };
  for (const auto& c : cases) {
    // Created inside the loop so that the variables of one case do not reach the child of the
    // next, which inherits this environment.
    testing::EnvOverrides env;
    for (const auto& [name, value] : c.env) env.set(name, value);
    const auto run = testing::run(kProgram, c.args);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->status.code, c.code) << c.args.size() << run->err;
    EXPECT_EQ(run->out, c.out);
    EXPECT_EQ(run->err, c.err);
  }
}

TEST(ParseProbeOutput, ReadsOnlyTheLastResultLine) {
  const std::string empty = R"({"token_present":false,"certs":[]})";
  const std::string present = R"({"token_present":true,"certs":[]})";
  // The last line with the prefix and a space decides, even when it is broken: a good line
  // followed by {broken gives no result instead of falling back. A bare prefix without the space
  // is not a result line, so there the earlier one counts. Extra spaces and a carriage return are
  // tolerated, trailing words are not.
  const struct {
    std::string out;
    std::optional<bool> token_present;
  } cases[] = {
      {"<<KALVEX_MODULE_LOADED>>\nKALVEX_PROBE_RESULT " + present + "\n", true},
      {"KALVEX_PROBE_RESULT " + present + "\nKALVEX_PROBE_RESULT " + empty + "\r\nnoise\n", false},
      {"KALVEX_PROBE_RESULT " + present + "\nKALVEX_PROBE_RESULT {broken\n", std::nullopt},
      {"KALVEX_PROBE_RESULT  " + present + " \n", true},
      {"KALVEX_PROBE_RESULT " + present + " trailing\n", std::nullopt},
      {R"(KALVEX_PROBE_RESULT {"certs":[]})", std::nullopt},
      {"KALVEX_PROBE_RESULT " + present + "\nKALVEX_PROBE_RESULT\n", true},
      {"no result at all\n", std::nullopt},
      {"\xff\xfe\nKALVEX_PROBE_RESULT " + empty, false},
  };
  for (const auto& c : cases) {
    const auto result = parse_probe_output(as_bytes(c.out));
    if (c.token_present) {
      ASSERT_TRUE(result) << c.out;
      EXPECT_EQ(result->token_present, *c.token_present) << c.out;
    } else {
      EXPECT_FALSE(result) << c.out;
    }
  }
}

TEST(VendorFromSerial, AcceptsOnlyTheExactLowerCaseNames) {
  EXPECT_EQ(vendor_from_serial("egmsm"), ModuleVendor::EgmSm);
  EXPECT_EQ(vendor_from_serial("turktrust"), ModuleVendor::Turktrust);
  // Matching is case-sensitive here, although the probe child still runs when it is given this
  // spelling.
  EXPECT_FALSE(vendor_from_serial("AKIS"));
  EXPECT_EQ(display_name(ModuleVendor::Akis), "AKİS (TÜBİTAK)");
  EXPECT_EQ(value_name(ModuleVendor::EgmSm), "EgmSm");
}

}  // namespace
}  // namespace kalvex::pkcs11::probe
