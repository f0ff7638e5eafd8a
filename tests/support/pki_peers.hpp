#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/peer.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {

// The test PKI together with the loopback peers its certificates name: a
// timestamp authority (openssl ts -reply), an OCSP responder (openssl ocsp
// over each CA's database, good and revoked answers) and a CRL server, each
// on a port of its own. The intermediate and the leaves carry
// AIA OCSP = ocsp_url() and CDP = crl_url("root.crl") (intermediate) or
// crl_url("intermediate.crl") (leaves); signer-revoked is revoked. See
// tests/peers for the knobs every peer takes in its path.
class PkiPeers {
 public:
  static std::expected<PkiPeers, std::string> start();

  const std::filesystem::path& pki_dir() const { return pki_dir_; }
  // A file of the PKI folder, e.g. "signer.pem", "root.pem", "intermediate.crl".
  std::filesystem::path file(std::string_view name) const { return pki_dir_ / name; }

  Peer& tsa() { return tsa_; }
  Peer& ocsp() { return ocsp_; }
  Peer& crl() { return crl_; }

  // "http://127.0.0.1:<tsa port>/" followed by `path` (knobs, /reject, ...).
  std::string tsa_url(std::string_view path = "") const {
    return tsa_.url('/' + std::string(path));
  }
  std::string ocsp_url() const { return ocsp_.url("/"); }
  std::string crl_url(std::string_view name) const { return crl_.url('/' + std::string(name)); }

  // The PKI's TLS server certificate (127.0.0.1, localhost) for a TLS peer.
  TlsIdentity server_identity() const;
  // A folder for the caller's own files, removed with the peers.
  std::filesystem::path scratch(std::string_view name) const;

 private:
  PkiPeers(TempDir root, Peer tsa, Peer ocsp, Peer crl);

  TempDir root_;
  std::filesystem::path pki_dir_;
  Peer tsa_;
  Peer ocsp_;
  Peer crl_;
};

// A test suite whose tests share one PkiPeers: started before the first
// test, stopped after the last; each test fails with the reason when they
// could not start.
class PkiPeersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = PkiPeers::start();
    if (!started) {
      start_error_ = started.error();
      return;
    }
    peers_.emplace(std::move(*started));
  }
  static void TearDownTestSuite() { peers_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(peers_) << "the loopback peers did not start: " << start_error_;
  }

  static inline std::optional<PkiPeers> peers_;
  static inline std::string start_error_;
};

}  // namespace kalvex::testing
