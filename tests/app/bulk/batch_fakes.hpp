#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/bulk/batch_config.hpp"
#include "core/batch_signer/batch_signer.hpp"
#include "core/bulk/events.hpp"
#include "tests/support/software_key.hpp"

// Stand-ins for the token, the page, the timestamp services and the PIN
// re-read of a bulk run.
namespace kalvex::bulk::testing {

// What the fake token was asked, and what it answers: a begin error, an
// error on the n-th signature (from 1), a hook run as each signature starts.
struct SignerScript {
  std::optional<pkcs11::PkcsErrorKind> begin_error;
  std::map<int, pkcs11::PkcsErrorKind> sign_errors;
  std::function<void(int n)> on_sign;
  std::string pin_seen;
  int begins = 0, signs = 0, ends = 0;
};

class FakeSigner final : public batch_signer::BatchSigner {
 public:
  FakeSigner(kalvex::testing::SoftwareKey key, std::shared_ptr<SignerScript> script)
      : key_(std::move(key)), script_(std::move(script)) {}
  pkcs11::Result<void> begin(SecretBuffer pin) override {
    ++script_->begins;
    script_->pin_seen = std::string(pin.view());
    if (script_->begin_error) return std::unexpected(pkcs11::PkcsError::of(*script_->begin_error));
    return {};
  }
  pkcs11::Result<Bytes> sign(const worker::Hash& hash) override {
    const int n = ++script_->signs;
    if (script_->on_sign) script_->on_sign(n);
    if (auto it = script_->sign_errors.find(n); it != script_->sign_errors.end()) {
      return std::unexpected(pkcs11::PkcsError::of(it->second));
    }
    return key_.sign_digest(hash).value();
  }
  void end() override { ++script_->ends; }

 private:
  kalvex::testing::SoftwareKey key_;
  std::shared_ptr<SignerScript> script_;
};

// Keeps every event as parsed JSON.
class RecordingSink final : public events::EventSink {
 public:
  // Runs as each event is sent, on the sending thread; set before the run.
  std::function<void(const nlohmann::ordered_json&)> on_event;

  void emit(const events::BatchEvent& event) override {
    const auto parsed = nlohmann::ordered_json::parse(events::to_json(event));
    {
      std::lock_guard lock(mutex_);
      events_.push_back(parsed);
    }
    if (on_event) on_event(parsed);
  }
  std::vector<nlohmann::ordered_json> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const auto& e : events()) out.push_back(e["type"]);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<nlohmann::ordered_json> events_;
};

// Answers gates in order; the last one repeats.
class ScriptedGateReader final : public orchestrator::PinGateReader {
 public:
  explicit ScriptedGateReader(std::vector<pin_gate::PinGate> gates) : gates_(std::move(gates)) {}
  pin_gate::PinGate read_gate() override {
    ++reads;
    const pin_gate::PinGate gate = gates_.front();
    if (gates_.size() > 1) gates_.erase(gates_.begin());
    return gate;
  }
  int reads = 0;

 private:
  std::vector<pin_gate::PinGate> gates_;
};

// Timestamps from `fetch` while the script says so (true), none otherwise;
// the script's last answer repeats. The upgrade appends a marker comment.
class FakeEnricher final : public orchestrator::LevelEnricher {
 public:
  enum class Upgrade { Fails, WithArchive, WithoutArchive };
  static constexpr std::string_view kUpgradeMarker = "\n%upgraded\n";

  FakeEnricher(std::function<std::optional<Bytes>(ByteView)> fetch, std::deque<bool> answers,
               Upgrade upgrade = Upgrade::WithoutArchive)
      : fetch_(std::move(fetch)), answers_(std::move(answers)), upgrade_(upgrade) {}

  std::optional<Bytes> timestamp(ByteView signature) override {
    ++timestamps;
    const bool answer = answers_.front();
    if (answers_.size() > 1) answers_.pop_front();
    if (!answer) return std::nullopt;
    return fetch_(signature);
  }
  std::optional<Upgraded> upgrade(ByteView signed_pdf, ByteView) override {
    ++upgrades;
    if (upgrade_ == Upgrade::Fails) return std::nullopt;
    Bytes pdf(signed_pdf.begin(), signed_pdf.end());
    for (char c : kUpgradeMarker) pdf.push_back(static_cast<std::uint8_t>(c));
    return Upgraded{std::move(pdf), upgrade_ == Upgrade::WithArchive};
  }
  int timestamps = 0, upgrades = 0;

 private:
  std::function<std::optional<Bytes>(ByteView)> fetch_;
  std::deque<bool> answers_;
  Upgrade upgrade_;
};

}  // namespace kalvex::bulk::testing
