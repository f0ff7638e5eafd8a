#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/timestamp/timestamp_source.hpp"
#include "base/json.hpp"
#include "base/secret_buffer.hpp"
#include "core/bulk/placement.hpp"

// What the page sends to sign a batch of PDFs, and what it gets back.
namespace kalvex::commands::bulk {

struct BulkSignArgs {
  std::vector<std::filesystem::path> file_paths;  // in signing order
  std::string template_id;
  std::string role_name;
  std::string cert_thumbprint;
  SecretBuffer pin;
  std::optional<std::string> level;  // none: B-B
  std::optional<timestamp::TimestampSource> timestamp_source;
  kalvex::bulk::pipeline::OutputPlacementArg output_placement;
  kalvex::bulk::pipeline::OverwritePolicy overwrite_policy =
      kalvex::bulk::pipeline::OverwritePolicy::Suffix;
  bool confirm_final_try = false;
  bool confirm_revocation_unavailable = false;
};

// Reads the command's `args` object; unknown keys are ignored. The PIN
// moves into its buffer and the argument keeps a wiped, empty string. The
// error is the reader's message naming the member.
std::expected<BulkSignArgs, std::string> read_bulk_sign_args(json::Value& value);

struct BulkSignSummary {
  std::uint64_t ok = 0;
  std::uint64_t failed = 0;
  std::uint64_t skipped = 0;
  std::optional<std::string> aborted_code;
  std::optional<std::filesystem::path> report_path;
  std::vector<std::filesystem::path> error_dirs;
};

// The command's answer, keys in order, paths as display text.
std::string summary_json(const BulkSignSummary& summary);

}  // namespace kalvex::commands::bulk
