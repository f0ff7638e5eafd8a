/*
 * Checks the order in which presign::judge weighs revocation status against leaf validity and
 * trust when one certificate has several problems. One table pairs each combination with the
 * single verdict expected.
 */
#include "core/presign/verdict.hpp"

#include <gtest/gtest.h>

namespace kalvex::testing {
namespace {

using presign::PresignVerdict;
using verify::revocation::RevocationStatus;

TEST(PresignJudge, RevokedBeatsExpiredBeatsNotYetValidBeatsUntrusted) {
  struct Case {
    RevocationStatus status;
    std::uint8_t validity;
    bool untrusted;
    PresignVerdict verdict;
  };
  // Rows stack weaker faults under the expected one: validity 2 with untrusted still gives
  // Expired, and 1 with untrusted gives NotYetValid. A missing revocation answer ranks below
  // Untrusted, so it surfaces only when validity is 0 and the chain is trusted.
  const Case cases[] = {
      {RevocationStatus::Good, 0, false, PresignVerdict::Valid},
      {RevocationStatus::RevokedBeforePoe, 2, true, PresignVerdict::Revoked},
      {RevocationStatus::RevokedAfterPoe, 0, false, PresignVerdict::Revoked},
      {RevocationStatus::Good, 2, true, PresignVerdict::Expired},
      {RevocationStatus::Unknown, 1, true, PresignVerdict::NotYetValid},
      {RevocationStatus::Good, 0, true, PresignVerdict::Untrusted},
      {RevocationStatus::NotChecked, 0, true, PresignVerdict::Untrusted},
      {RevocationStatus::NotChecked, 0, false, PresignVerdict::RevocationUnavailable},
      {RevocationStatus::Unknown, 0, false, PresignVerdict::RevocationUnavailable},
  };
  for (const auto& c : cases) {
    verify::chain::ChainResult chain;
    chain.leaf_validity = c.validity;
    chain.untrusted = c.untrusted;
    EXPECT_EQ(presign::judge(c.status, chain), c.verdict)
        << int(c.status) << " " << int(c.validity) << " " << c.untrusted;
  }
}

}  // namespace
}  // namespace kalvex::testing
