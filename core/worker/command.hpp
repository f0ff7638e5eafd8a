#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"
#include "core/pkcs11/cert_info.hpp"
#include "core/pkcs11/error.hpp"
#include "core/pkcs11/vendor.hpp"
#include "platform/runtime/oneshot.hpp"

// The requests the token-worker thread serves, each with its one-shot reply.
namespace kalvex::worker {

using Hash = std::array<std::uint8_t, 32>;

template <class T>
using Reply = typename runtime::OneShot<pkcs11::Result<T>>::Sender;

// The token-information flags of the token that holds a route's certificate.
struct PinFlagsReading {
  std::uint64_t flags = 0;
  pkcs11::ModuleVendor vendor = pkcs11::ModuleVendor::Unknown;
};

// The completion of EndSession, which cannot fail.
struct Done {};

struct ListCerts {
  Reply<std::vector<pkcs11::CertInfo>> reply;
};

struct Sign {
  pkcs11::CertInfo certificate;
  Hash hash{};
  SecretBuffer pin;
  Reply<Bytes> reply;
};

struct Vendor {
  Reply<pkcs11::ModuleVendor> reply;
};

// Reads the flags of the token behind the certificate with this thumbprint,
// so that with two tokens inserted the gate describes the one that will sign;
// without a thumbprint, of the first route.
struct PinFlags {
  std::optional<std::string> thumbprint;
  Reply<PinFlagsReading> reply;
};

struct VerifyPin {
  pkcs11::CertInfo certificate;
  SecretBuffer pin;
  Reply<void> reply;
};

struct BeginSession {
  pkcs11::CertInfo certificate;
  SecretBuffer pin;
  Reply<void> reply;
};

struct SignWithSession {
  Hash hash{};
  Reply<Bytes> reply;
};

struct EndSession {
  runtime::OneShot<Done>::Sender reply;
};

using Pkcs11Command = std::variant<ListCerts, Sign, Vendor, PinFlags, VerifyPin, BeginSession,
                                   SignWithSession, EndSession>;

}  // namespace kalvex::worker
