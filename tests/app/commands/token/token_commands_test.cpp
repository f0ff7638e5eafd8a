#include "app/commands/token/token_commands.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "base/file.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::token {
namespace {

using pkcs11::ModuleVendor;
using pkcs11::PkcsError;
using pkcs11::PkcsErrorKind;

pkcs11::CertInfo certificate(std::string thumbprint, std::string subject, Bytes ckaid) {
  pkcs11::CertInfo c;
  c.thumbprint = std::move(thumbprint);
  c.subject = std::move(subject);
  c.issuer = "C=TR,O=Kalvex Test CA";
  c.valid_from = "2025-01-01T00:00:00Z";
  c.valid_to = "2027-01-01T00:00:00Z";
  c.der = {0x30, 0x00};
  c.ckaid = std::move(ckaid);
  c.slot_id = 3;
  return c;
}

// A token worker whose listing answers what the test sets: certificates, or
// the listing's outcome without any (a module answered or none did).
class TokenCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.set("HOME", home_.path().string()); }

  worker::TokenWorker& worker() {
    if (!worker_) {
      worker::TokenOps ops;
      ops.list = [this] {
        ++listings_;
        worker::CertListing listing;
        listing.answered = answered_;
        for (const auto& c : listed_) {
          listing.certificates.push_back(c);
          listing.routes.emplace(
              c.thumbprint, worker::CertRoute{"/usr/lib/m.so", c.slot_id, ModuleVendor::Unknown});
        }
        return listing;
      };
      worker_.emplace(ops);
    }
    return *worker_;
  }

  Discover discovers(std::vector<pkcs11::discovery::DetectedModule> modules) {
    return [modules] { return modules; };
  }

  std::vector<std::string> audit_lines() const {
    const auto text = file::read_all(home_.path() / ".kalvex-qes" / "audit.log");
    std::vector<std::string> lines;
    if (!text) return lines;
    std::istringstream in{std::string(as_text(*text))};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testing::TempDir home_;
  testing::EnvOverrides env_;
  std::vector<pkcs11::CertInfo> listed_;
  bool answered_ = true;
  int listings_ = 0;
  std::optional<worker::TokenWorker> worker_;
};

TEST_F(TokenCommandsTest, ListCertificatesGivesCertDtosInOrderAndAuditsEachSuccess) {
  listed_ = {certificate(std::string(64, 'a'), "C=TR,SERIALNUMBER=1,CN=Ayşe Yılmaz", {0x0a, 0xff}),
             certificate(std::string(64, 'b'), "C=TR,O=Kurum A.Ş.", {})};
  const auto first = list_certificates(worker());
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(
      first->dump(),
      R"([{"thumbprint":")" + std::string(64, 'a') +
          R"(","subject_cn":"Ayşe Yılmaz","issuer_cn":"Kalvex Test CA",)"
          R"("subject":"C=TR,SERIALNUMBER=1,CN=Ayşe Yılmaz","issuer":"C=TR,O=Kalvex Test CA",)"
          R"("valid_from":"2025-01-01T00:00:00Z","valid_to":"2027-01-01T00:00:00Z",)"
          R"("ckaid_hex":"0aff"},)"
          R"({"thumbprint":")" +
          std::string(64, 'b') +
          R"(","subject_cn":"Kurum A.Ş.","issuer_cn":"Kalvex Test CA",)"
          R"("subject":"C=TR,O=Kurum A.Ş.","issuer":"C=TR,O=Kalvex Test CA",)"
          R"("valid_from":"2025-01-01T00:00:00Z","valid_to":"2027-01-01T00:00:00Z",)"
          R"("ckaid_hex":""}])");
  ASSERT_TRUE(list_certificates(worker()));
  const auto lines = audit_lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_NE(line.find(R"("action":"list_certs")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("success":true)"), std::string::npos) << line;
  }
}

TEST_F(TokenCommandsTest, ListCertificatesFailsWithTheTurkishTextAndNoAudit) {
  EXPECT_EQ(list_certificates(worker()).error(),
            "USB token bulunamadı. Cihazın takılı olduğundan emin olun.");
  answered_ = false;
  EXPECT_EQ(list_certificates(worker()).error(),
            "Kartınıza uygun bir e-imza sürücüsü (PKCS#11) bulunamadı. ESHS kart yazılımını "
            "kurmanız gerekir.");
  EXPECT_TRUE(audit_lines().empty());
}

TEST_F(TokenCommandsTest, StatusAndDriverReportFoldTheListingIntoFlags) {
  const std::vector<pkcs11::discovery::DetectedModule> two = {
      {"/usr/lib/libakisp11.so", ModuleVendor::Akis}, {"/usr/lib/other.so", ModuleVendor::Unknown}};
  const std::string modules_json = R"([{"path":"/usr/lib/libakisp11.so","vendor":"akis"},)"
                                   R"({"path":"/usr/lib/other.so","vendor":"unknown"}])";
  struct Case {
    std::string_view name;
    std::vector<pkcs11::CertInfo> listed;
    bool answered;
    std::vector<pkcs11::discovery::DetectedModule> modules;
    std::string status;
    std::string driver;
  };
  const Case cases[] = {
      {"token inserted",
       {certificate("t1", "CN=A", {}), certificate("t2", "CN=B", {})},
       true,
       two,
       R"j({"middleware_found":true,"middleware":"AKİS (TÜBİTAK)","token_present":true,"cert_count":2})j",
       R"({"modules":)" + modules_json +
           R"(,"anyFound":true,"bitnessMismatch":false,"readerServiceDown":false})"},
      {"token removed",
       {},
       true,
       two,
       R"j({"middleware_found":true,"middleware":"AKİS (TÜBİTAK)","token_present":false,"cert_count":0})j",
       R"({"modules":)" + modules_json +
           R"(,"anyFound":true,"bitnessMismatch":false,"readerServiceDown":false})"},
      {"modules that do not load",
       {},
       false,
       two,
       R"({"middleware_found":false,"middleware":null,"token_present":false,"cert_count":0})",
       R"({"modules":)" + modules_json +
           R"(,"anyFound":false,"bitnessMismatch":false,"readerServiceDown":false})"},
      {"no module",
       {},
       false,
       {},
       R"({"middleware_found":false,"middleware":null,"token_present":false,"cert_count":0})",
       R"({"modules":[],"anyFound":false,"bitnessMismatch":false,"readerServiceDown":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    listed_ = c.listed;
    answered_ = c.answered;
    EXPECT_EQ(token_status(worker(), discovers(c.modules)).dump(), c.status);
    EXPECT_EQ(driver_status(worker(), discovers(c.modules)).dump(), c.driver);
  }
  EXPECT_TRUE(audit_lines().empty());
}

TEST_F(TokenCommandsTest, NoModuleMeansNoListing) {
  (void)token_status(worker(), discovers({}));
  EXPECT_FALSE(any_module_loads(worker(), discovers({})));
  EXPECT_EQ(listings_, 0);
}

TEST(HostPlatform, NamesThisBuild) {
  EXPECT_EQ(host_platform().dump(), R"({"os":"linux","arch":")" KALVEX_TARGET_ARCH R"("})");
}

}  // namespace
}  // namespace kalvex::commands::token
