#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "app/bulk/batch_config.hpp"
#include "app/bulk/preparation.hpp"
#include "base/atomic_write.hpp"
#include "core/batch_signer/batch_signer.hpp"
#include "core/bulk/error.hpp"
#include "core/bulk/naming.hpp"

// One prepared file from the token's signature to its written output.
namespace kalvex::bulk::orchestrator {

struct FileSigned {
  std::filesystem::path output;
  std::string level;  // reached: "B-B" to "B-LTA"
  std::string signed_at;
  std::uint64_t took_ms = 0;
};
struct FileSkipped {};
// A signed file whose output is written beside its place but not yet on disk.
struct FileWritten {
  store::StagedFile output;
  FileSigned signed_file;
};
using FileOutcome = std::variant<FileWritten, FileSkipped, BatchError>;

// What a file's signing borrows from its run.
struct SigningParts {
  const BatchConfig& config;
  batch_signer::BatchSigner& signer;
  PinGateReader* gate_reader = nullptr;
  pipeline::ProtectedFiles& protected_files;  // gains the output once it is written
};

// Chooses the output path (skipping the file when the policy says so), reads
// the PIN state again, has the token sign, assembles the container with the
// timestamp and long-term data the level asks for, and writes the output
// beside its place, for the run to put on disk.
FileOutcome sign_write_one(const std::filesystem::path& source, Prepared prepared,
                           SigningParts& parts);

// The batch error a failed write of an output stands for.
BatchError from_write_error(const IoError& error);

// Whole milliseconds of a duration, truncated.
std::uint64_t whole_ms(std::chrono::steady_clock::duration elapsed);

}  // namespace kalvex::bulk::orchestrator
