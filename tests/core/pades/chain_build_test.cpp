/*
 * Checks how a signer's chain is put together from an unordered pool of certificates. The builder
 * starts at the leaf and looks for a certificate whose subject equals the current issuer, until it
 * meets a self-signed one, a repeat, a gap or the length cap. The fake certificates carry no valid
 * signature, so names alone decide here.
 */
#include "core/pades/chain_build.hpp"

#include <gtest/gtest.h>

#include "tests/core/pades/fake_cert.hpp"

namespace kalvex::pades::chain_build {
namespace {

using testing::fake_cert;

TEST(SignerChain, FollowsIssuersUpToTheRootFirstMatchWinning) {
  const Bytes leaf = fake_cert("Leaf", "Inter");
  const Bytes inter = fake_cert("Inter", "Root");
  const Bytes inter_copy = fake_cert("Inter", "Root", as_bytes("\x02"));
  const Bytes root = fake_cert("Root", "Root");
  const Bytes other_leaf = fake_cert("Leaf", "Somebody");
  // Two pool entries named Inter differ only in serial; the one listed first is taken. The leaf's
  // namesake is ignored, since nobody names Leaf as issuer.
  const auto chain = build_signer_chain(leaf, {other_leaf, root, inter, inter_copy, inter, leaf});
  EXPECT_EQ(chain, (std::vector<Bytes>{leaf, inter, root}));
}

TEST(SignerChain, StopsAtSelfSignedLoopsMissingIssuersAndTheCap) {
  const Bytes self_signed = fake_cert("Self", "Self");
  EXPECT_EQ(build_signer_chain(self_signed, {fake_cert("Other", "Self")}).size(), 1u);
  const Bytes leaf = fake_cert("Leaf", "A");
  EXPECT_EQ(build_signer_chain(leaf, {}), std::vector<Bytes>{leaf});

  const Bytes a = fake_cert("A", "B");
  const Bytes b = fake_cert("B", "A");
  // B's issuer is A, which is already in the chain, so the walk ends there.
  EXPECT_EQ(build_signer_chain(leaf, {a, b}), (std::vector<Bytes>{leaf, a, b}));

  std::vector<Bytes> long_pool;
  for (int i = 0; i < 20; ++i) {
    // Each certificate is issued by the next, C0 by C1 and so on, with no root to end the walk.
    long_pool.push_back(fake_cert('C' + std::to_string(i), 'C' + std::to_string(i + 1)));
  }
  const Bytes deep_leaf = fake_cert("Deep", "C0");
  const auto chain = build_signer_chain(deep_leaf, long_pool);
  // The cap allows the leaf plus 16 issuers, so the last one is long_pool[15].
  ASSERT_EQ(chain.size(), 17u);
  EXPECT_EQ(chain[16], long_pool[15]);

  // Unreadable bytes as the leaf come back alone; in the pool they are skipped.
  const Bytes garbage = to_bytes("not a certificate");
  EXPECT_EQ(build_signer_chain(garbage, long_pool), std::vector<Bytes>{garbage});
  EXPECT_EQ(build_signer_chain(leaf, {garbage, a}), (std::vector<Bytes>{leaf, a}));
}

}  // namespace
}  // namespace kalvex::pades::chain_build
