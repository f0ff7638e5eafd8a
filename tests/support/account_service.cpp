/*
 * Starts the fake account service from its Python script and wraps its control endpoints for
 * tests. Starting makes the PKI first, because the peer is handed the certificate files, and
 * failures there come back as errors. Once it runs, control requests go through one helper that
 * reports a failure to the running test and yields JSON null. The lookups keep nothing on this
 * side, so each one asks the fake again.
 */
#include "tests/support/account_service.hpp"

#include <thread>

#include "tests/support/pki.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::testing {

std::expected<AccountService, std::string> AccountService::start() {
  TempDir root("account-service");
  const auto pki = root.path() / "pki";
  std::filesystem::create_directories(pki);
  if (const auto made = make_pki(pki); !made) return std::unexpected(made.error());
  auto peer = Peer::start({.script = (fakes_dir() / "account_service/account_service.py").string(),
                           .args = {"--pki", pki.string(), "--work", root.path().string()},
                           .log_file = root.path() / "fake.log",
                           .tls = TlsIdentity{.cert_chain = pki / "server-chain.pem",
                                              .key = pki / "server.key",
                                              .ca_file = pki / "root.pem"}});
  if (!peer) return std::unexpected(peer.error());
  // The directory moves into the result because the certificates and the log lie in it. root_ is
  // declared before peer_, so the peer is destroyed first, while its files still exist.
  return AccountService(std::move(root), std::move(*peer));
}

json::Value AccountService::call(http::Method method, std::string_view path,
                                 std::string_view body) const {
  const auto answer = peer_.control_call(method, path, body);
  if (!answer) {
    ADD_FAILURE() << "fake account service " << path << ": " << answer.error() << "\n"
                  << peer_.log();
    return nullptr;
  }
  auto parsed = json::parse_strict(*answer);
  // An answer that is not strict JSON is handed back whole as a JSON string.
  return parsed ? *parsed : json::Value(*answer);
}

std::string AccountService::last_code() const {
  const json::Value all = codes();
  // The array check also catches the null that a failed call gives.
  if (!all.is_array() || all.empty()) {
    ADD_FAILURE() << "the fake sent no code";
    return "";
  }
  return all.back().value("code", "");
}

std::string AccountService::newest_refresh_token(std::string_view email) const {
  std::string newest;
  double issued = -1;
  const json::Value all = tokens();
  for (const auto& [token, entry] : all["refresh"].items()) {
    // Starting from -1 lets an entry without an issue time, read as 0, still win. On a tie the
    // entry met later wins.
    if (entry.value("email", "") == email && entry.value("issued", 0.0) >= issued) {
      issued = entry.value("issued", 0.0);
      newest = token;
    }
  }
  return newest;
}

std::string AccountService::access_token_for(std::string_view email) const {
  seed({{"users", {{{"email", email}, {"password", "Dogru-Sifre-1"}}}}});
  const json::Value pair =
      call(http::Method::Post, "/api/v2/auth/login",
           json::Value{{"email", email}, {"password", "Dogru-Sifre-1"}}.dump());
  return pair.value("access_token", "");
}

int AccountService::count(std::string_view path) const {
  return call(http::Method::Get, "/__counts").value(std::string(path), 0);
}

bool AccountService::wait_for_count(std::string_view path, int at_least,
                                    std::chrono::milliseconds within) const {
  const auto deadline = std::chrono::steady_clock::now() + within;
  // The count is read before the clock, so even a zero wait asks once, and a count reached during
  // the last sleep still succeeds.
  while (count(path) < at_least) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<RecordedRequest> AccountService::requests() const {
  auto all = peer_.requests();
  if (!all) {
    ADD_FAILURE() << "journal: " << all.error();
    return {};
  }
  return *all;
}

}  // namespace kalvex::testing
