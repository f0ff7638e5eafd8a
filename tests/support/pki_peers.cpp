/*
 * Brings up three peers and the PKI whose certificates point at them, and keeps them together with
 * their temporary folder. The order is circular at first sight: certificates need the peers'
 * ports, and the peers need the PKI folder. start resolves this by creating the folder empty,
 * starting the peers on it and only then running make_pki.
 */
#include "tests/support/pki_peers.hpp"

#include "tests/support/pki.hpp"

namespace kalvex::testing {

// pki_dir_ is built from the member root_, as the parameter has been moved from by then. This
// relies on root_ being declared first, which also makes the peers go away before the folder they
// use.
PkiPeers::PkiPeers(TempDir root, Peer tsa, Peer ocsp, Peer crl)
    : root_(std::move(root)),
      pki_dir_(root_ / "pki"),
      tsa_(std::move(tsa)),
      ocsp_(std::move(ocsp)),
      crl_(std::move(crl)) {}

// The peers come first, as the certificates must name their ports; they read
// the PKI folder only when asked, so it may be filled after they started.
std::expected<PkiPeers, std::string> PkiPeers::start() {
  TempDir root("peers");
  const std::filesystem::path pki = root / "pki";
  std::filesystem::create_directories(pki);
  std::filesystem::create_directories(root / "tsa");
  std::filesystem::create_directories(root / "ocsp");

  auto tsa = Peer::start({.script = "tsa_front.py",
                          .args = {"--pki", pki.string(), "--work", (root / "tsa").string()},
                          .log_file = root / "tsa.log",
                          .tls = {}});
  // An early return drops the peers started so far, and dropping a Peer kills its process.
  if (!tsa) return std::unexpected(tsa.error());
  auto ocsp = Peer::start({.script = "ocsp_front.py",
                           .args = {"--pki", pki.string(), "--work", (root / "ocsp").string()},
                           .log_file = root / "ocsp.log",
                           .tls = {}});
  if (!ocsp) return std::unexpected(ocsp.error());
  auto crl = Peer::start({.script = "crl_server.py",
                          .args = {"--dir", pki.string()},
                          .log_file = root / "crl.log",
                          .tls = {}});
  if (!crl) return std::unexpected(crl.error());

  // The OCSP URL is used whole and ends in a slash. The CRL URL is a base to which "/root.crl" and
  // the like are added, so it has none.
  const auto made = make_pki(pki, {.ocsp_url = ocsp->url("/"), .crl_url = crl->url()});
  if (!made) return std::unexpected(made.error());
  return PkiPeers(std::move(root), std::move(*tsa), std::move(*ocsp), std::move(*crl));
}

TlsIdentity PkiPeers::server_identity() const {
  return {.cert_chain = file("server-chain.pem"),
          .key = file("server.key"),
          .ca_file = file("root.pem")};
}

// Asking for the same name again gives the same folder with its contents, so tests that share the
// peers need different names to stay apart.
std::filesystem::path PkiPeers::scratch(std::string_view name) const {
  std::filesystem::path dir = root_ / "scratch" / name;
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace kalvex::testing
