#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"
#include "core/pkcs11/error.hpp"
#include "core/worker/command.hpp"
#include "core/worker/sign_worker_run.hpp"

namespace kalvex::worker {

// How long a held session's sign-worker may take to log out and finalise
// once its input is closed; it is killed then.
inline constexpr std::chrono::seconds kSessionEndLimit{5};

// One sign-worker in its session mode: logged in once, then signing one hash
// at a time for as long as this object lives. Releasing it closes the
// child's input, on which the child logs out, finalises the module and exits;
// the application's death closes that input too, so no logged-in session
// outlives it. Used by the worker thread only.
class HeldSession {
 public:
  // Starts the child for the module and key, hands it the PIN as its first
  // input line and waits for its login, within `limit`. A wrong PIN is
  // LoginFailed; every other failure maps as a sign-worker run's does.
  static pkcs11::Result<HeldSession> begin(const std::filesystem::path& module, ByteView ckaid,
                                           const SecretBuffer& pin,
                                           std::chrono::seconds limit = kSignWorkerLimit);

  HeldSession(HeldSession&&) noexcept;
  // Replacing a live session would skip its orderly end.
  HeldSession& operator=(HeldSession&&) = delete;
  ~HeldSession();

  // One hash line out, one answer line back, within the limit. A child that
  // died or did not answer in time (then killed) is a Session error, and the
  // session is over.
  pkcs11::Result<Bytes> sign(const Hash& hash);

  bool alive() const;

 private:
  struct Child;
  explicit HeldSession(std::unique_ptr<Child> child);
  std::unique_ptr<Child> child_;
};

}  // namespace kalvex::worker
