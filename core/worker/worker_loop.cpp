/*
 * Runs the token commands on the worker thread, passing each to the Worker overload for its type,
 * which sends one reply on every path. Only this thread touches the Worker, so its route table and
 * held session need no lock. Signing, PIN checks and new sessions find their module through
 * route_for(), which may list the tokens again; vendor and PIN flag queries use the table as it
 * stands.
 */
#include "core/worker/worker_loop.hpp"

#include <fmt/format.h>

#include <string_view>

#include "platform/log/log.hpp"

namespace kalvex::worker {
namespace {

constexpr log::Logger kLog{"kalvex_qes_core::worker"};

pkcs11::PkcsError no_token() {
  return pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::NoTokenPresent);
}

class Worker {
 public:
  explicit Worker(TokenOps ops) : ops_(std::move(ops)) {}

  void handle(ListCerts& c) {
    CertListing listing = ops_.list();
    // The old table goes even when the new listing is empty. Without certificates, the answered
    // flag then decides between NoTokenPresent and NoMiddleware.
    routes_ = std::move(listing.routes);
    if (!listing.certificates.empty()) {
      std::move(c.reply).send(std::move(listing.certificates));
    } else if (listing.answered) {
      std::move(c.reply).send(std::unexpected(no_token()));
    } else {
      std::move(c.reply).send(
          std::unexpected(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::NoMiddleware)));
    }
  }

  void handle(Sign& c) {
    auto route = route_for(c.certificate.thumbprint, "sign");
    if (!route) {
      std::move(c.reply).send(std::unexpected(no_token()));
      return;
    }
    // Only the module comes from the route; the key's ckaid is the one in the caller's
    // certificate.
    std::move(c.reply).send(ops_.sign(route->module, c.hash, c.certificate.ckaid, c.pin));
  }

  void handle(Vendor& c) {
    if (routes_.empty()) {
      std::move(c.reply).send(std::unexpected(no_token()));
      return;
    }
    std::move(c.reply).send(routes_.begin()->second.vendor);
  }

  // A thumbprint that is given but unknown fails with NoTokenPresent; it neither falls back to the
  // first route nor triggers a listing.
  void handle(PinFlags& c) {
    const CertRoute* route = nullptr;
    if (c.thumbprint) {
      const auto found = routes_.find(*c.thumbprint);
      if (found != routes_.end()) route = &found->second;
    } else if (!routes_.empty()) {
      route = &routes_.begin()->second;
    }
    if (route == nullptr) {
      std::move(c.reply).send(std::unexpected(no_token()));
      return;
    }
    auto flags = ops_.read_pin_flags(*route);
    if (!flags) {
      std::move(c.reply).send(std::unexpected(flags.error()));
      return;
    }
    std::move(c.reply).send(PinFlagsReading{*flags, route->vendor});
  }

  void handle(VerifyPin& c) {
    auto route = route_for(c.certificate.thumbprint, "verify-pin");
    if (!route) {
      std::move(c.reply).send(std::unexpected(no_token()));
      return;
    }
    std::move(c.reply).send(ops_.verify_pin(route->module, c.pin));
  }

  // One held session at a time: a new begin ends the one before.
  void handle(BeginSession& c) {
    // Released before the lookup, so a begin that fails leaves no session held.
    held_.reset();
    auto route = route_for(c.certificate.thumbprint, "begin-session");
    if (!route) {
      std::move(c.reply).send(std::unexpected(no_token()));
      return;
    }
    auto session = ops_.begin_session(route->module, c.certificate.ckaid, c.pin);
    // Clears the PIN as soon as the session call returns, on success and failure alike, before any
    // reply goes out.
    c.pin.clear();
    if (!session) {
      std::move(c.reply).send(std::unexpected(session.error()));
      return;
    }
    held_.emplace(std::move(*session));
    std::move(c.reply).send({});
  }

  void handle(SignWithSession& c) {
    // Shares its error kind with a worker thread that is gone, so callers cannot tell the two
    // apart by kind.
    if (!held_) {
      std::move(c.reply).send(
          std::unexpected(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::WorkerUnavailable)));
      return;
    }
    auto signature = held_->sign(c.hash);
    // A session that died while signing is dropped, yet this result still goes out; the next call
    // then gets WorkerUnavailable.
    if (!held_->alive()) held_.reset();
    std::move(c.reply).send(std::move(signature));
  }

  void handle(EndSession& c) {
    // Does nothing when no session is held, and Done is sent all the same.
    held_.reset();
    std::move(c.reply).send(Done{});
  }

 private:
  // The route of a certificate, refreshing the table by one listing when the
  // thumbprint is not known yet.
  std::optional<CertRoute> route_for(const std::string& thumbprint, std::string_view command) {
    if (auto found = routes_.find(thumbprint); found != routes_.end()) return found->second;
    kLog.debug("{}: cert {} not in cache — refreshing routes", command, thumbprint);
    // Returns copies of routes, because this assignment replaces every entry.
    routes_ = ops_.list().routes;
    if (auto found = routes_.find(thumbprint); found != routes_.end()) return found->second;
    return std::nullopt;
  }

  // Declared before held_ and so destroyed after it: the session is released while ops_ still
  // exists.
  TokenOps ops_;
  std::unordered_map<std::string, CertRoute> routes_;
  std::optional<HeldSession> held_;  // released (its child logged out) when the thread ends
};

}  // namespace

void worker_loop(runtime::Channel<Pkcs11Command>::Receiver commands, TokenOps ops) {
  kLog.info("pkcs11-worker thread started (subprocess-per-module mode)");
  Worker worker(std::move(ops));
  while (auto command = commands.recv()) {
    // The command, its PIN buffer (zeroed) and its certificate are released
    // at the end of each turn.
    std::visit([&](auto& c) { worker.handle(c); }, *command);
  }
  kLog.info("pkcs11-worker thread shutting down (channel closed)");
}

}  // namespace kalvex::worker
