#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"
#include "core/pkcs11/error.hpp"
#include "platform/process/child.hpp"

namespace kalvex::worker {

// How long a run may take once the PIN is written; the child is killed then.
inline constexpr std::chrono::seconds kSignWorkerLimit{60};

// One run of the sign-worker for a signature: the module, the 32-byte hash,
// the key's CKA_ID (possibly empty) and the PIN, which reaches the child only
// on its standard input. Gives the raw signature bytes.
pkcs11::Result<Bytes> spawn_sign_worker(const std::filesystem::path& module, ByteView hash,
                                        ByteView ckaid, const SecretBuffer& pin,
                                        std::chrono::seconds limit = kSignWorkerLimit);

// The error of a sign-worker that ended otherwise than with exit code 0, or
// answered a hash with that exit code in its session mode; `err` is its
// standard error (or the message of its error line), trimmed.
pkcs11::PkcsError sign_worker_failure(const process::ExitStatus& status, const std::string& err);

// The raw signature of a sign-worker's Base64 line.
pkcs11::Result<Bytes> decode_signature_line(std::string_view line);

// One run in the check-only mode: logs in with the PIN and out again.
pkcs11::Result<void> spawn_verify_worker(const std::filesystem::path& module,
                                         const SecretBuffer& pin,
                                         std::chrono::seconds limit = kSignWorkerLimit);

}  // namespace kalvex::worker
