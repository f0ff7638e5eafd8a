/*
 * Creates certificates with chosen subjects and checks whether is_tr_qualified_nes accepts them,
 * then gives it input that is no certificate.
 */
#include "core/presign/tr_qualified_nes.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/support/self_signed.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

// Adds the QC statements extension with an empty sequence as its content, so its presence alone is
// enough for the check.
constexpr const char* kQcStatements = "1.3.6.1.5.5.7.1.3=DER:3000";

TEST_F(TempDirTest, TrQualifiedNesNeedsQcStatementsAndAnElevenDigitSerialNumber) {
  struct Case {
    std::string subject;
    bool qc;
    bool qualified;
  };
  // The serial number must be exactly eleven digits, so 10, 12 or a TCKN prefix fail. One good
  // value among several suffices, also when joined to the CN by a plus sign, but digits in the CN
  // itself do not count.
  const Case cases[] = {
      {"/C=TR/CN=Ali/serialNumber=12345678901", true, true},
      {"/C=TR/CN=Ali/serialNumber=1234567890", true, false},
      {"/C=TR/CN=Ali/serialNumber=123456789012", true, false},
      {"/C=TR/CN=Ali/serialNumber=TCKN12345678901", true, false},
      {"/C=TR/CN=Ali/serialNumber=12345678901", false, false},
      {"/C=TR/CN=Ali/serialNumber=ABC/serialNumber=12345678901", true, true},
      {"/C=TR/CN=Ali+serialNumber=12345678901", true, true},
      {"/C=TR/CN=12345678901", true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto der_path = self_signed_der(
        dir_, "cert" + std::to_string(n++), c.subject, 30,
        c.qc ? std::vector<std::string>{kQcStatements} : std::vector<std::string>{});
    const auto der = file::read_all(der_path);
    ASSERT_TRUE(der) << c.subject;
    EXPECT_EQ(presign::is_tr_qualified_nes(*der), c.qualified) << c.subject << " qc=" << c.qc;
  }
  // Unreadable and empty input must give a plain false.
  EXPECT_FALSE(presign::is_tr_qualified_nes(to_bytes("not a certificate")));
  EXPECT_FALSE(presign::is_tr_qualified_nes({}));
}

}  // namespace
}  // namespace kalvex::testing
