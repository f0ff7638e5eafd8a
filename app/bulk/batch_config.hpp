#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/commands/sign/sign_request.hpp"
#include "base/bytes.hpp"
#include "core/bulk/error.hpp"
#include "core/bulk/placement.hpp"
#include "core/pin_gate/pin_gate.hpp"
#include "core/pkcs11/cert_info.hpp"

// The settings and the result of one bulk run, and the services it reaches
// timestamps, upgrades and the PIN state through.
namespace kalvex::bulk::orchestrator {

// Timestamps and long-term upgrades of signed files. Both calls block their
// thread; a failure carries no detail (the service logs it).
class LevelEnricher {
 public:
  struct Upgraded {
    Bytes pdf;
    bool archive_timestamp = false;  // a document timestamp source was used
  };
  virtual ~LevelEnricher() = default;
  // The timestamp reply over the token's signature.
  virtual std::optional<Bytes> timestamp(ByteView signature) = 0;
  // The signed file with its validation data (and archive timestamp).
  virtual std::optional<Upgraded> upgrade(ByteView signed_pdf, ByteView signer_der) = 0;
};

// The token's PIN state read again between files; never fails.
class PinGateReader {
 public:
  virtual ~PinGateReader() = default;
  virtual pin_gate::PinGate read_gate() = 0;
};

// How the batch signer reaches the token, as the started event reports it.
enum class SignerMode { PersistentSession, CachedPinRelogin };

struct BatchConfig {
  std::vector<std::filesystem::path> paths;  // in signing order
  pipeline::BasePlacement base;
  pkcs11::CertInfo cert;
  std::vector<Bytes> chain;  // further certificates for the signature's set
  std::optional<std::filesystem::path> reports_dir;
  pipeline::OutputPlacement output;
  std::shared_ptr<LevelEnricher> enricher;  // none: nothing above B-B is reachable
  SignerMode mode = SignerMode::CachedPinRelogin;
  bool confirm_final_try = false;
  pipeline::OverwritePolicy overwrite = pipeline::OverwritePolicy::Suffix;
  commands::sign::TargetLevel level = commands::sign::TargetLevel::Bb;
  pin_gate::PinGate gate = pin_gate::PinGate::Ok;
};

struct BatchOutcome {
  std::vector<std::filesystem::path> error_dirs;
  std::optional<std::filesystem::path> report_path;
  std::uint64_t ok = 0;
  std::uint64_t failed = 0;
  std::uint64_t skipped = 0;
  std::optional<BatchError> aborted_code;
};

}  // namespace kalvex::bulk::orchestrator
