#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bulk/batch_config.hpp"
#include "app/commands/sign/pdf_file.hpp"
#include "base/bytes.hpp"
#include "core/appearance/cert_view.hpp"
#include "core/bulk/error.hpp"
#include "core/bulk/placement.hpp"
#include "core/pades/picture_cache.hpp"
#include "core/pades/tbs.hpp"

// Preparing one file of a bulk run for the token: its signature revision and
// the hash to sign, made on a blocking thread while the token signs others.
namespace kalvex::bulk::orchestrator {

// What every preparation of a run reads; built once per run.
struct PrepCtx {
  pipeline::BasePlacement base;
  Bytes signer_der;
  appearance::CertView signer;
  std::vector<Bytes> chain;
  std::optional<Bytes> logo;       // the appearance's emblem: the user's logo or the built-in one
  std::optional<Bytes> user_logo;  // the user's logo alone
  commands::sign::TargetLevel level = commands::sign::TargetLevel::Bb;
  // The run's signature pictures: most files of a run show the same one.
  std::shared_ptr<pades::PictureCache> pictures = std::make_shared<pades::PictureCache>();
};

// Loads the pictures once: the user's logo, and the emblem when the policy
// shows one.
std::shared_ptr<const PrepCtx> make_prep_ctx(const BatchConfig& config);

// A file ready for the token. The output gets the source by a kernel copy
// from its open descriptor, so a waiting file holds only its revision in
// memory, unless the level asks for an upgrade (see keeps_source_bytes).
struct Prepared {
  std::unique_ptr<commands::sign::SourcePdf> source;
  pades::Tbs tbs;         // the revision that follows the source (prefix_len = its size)
  std::string signed_at;  // RFC 3339 at +03:00, empty when it cannot be formatted
  std::string stamp;      // 20250314_093005, for output names
};

using Preparation = std::expected<Prepared, BatchError>;

// Whether a prepared file keeps the source's bytes: an upgrade to B-LT or
// B-LTA works on the whole signed file in memory.
bool keeps_source_bytes(commands::sign::TargetLevel level);

// Reads the file (a regular file of at most 256 MiB, opened without
// blocking), refuses an encrypted or unreadable PDF or one without the
// slot's page, draws the appearance and prepares the revision.
Preparation prepare_file(const std::filesystem::path& path, const PrepCtx& ctx);

// The batch error an engine failure stands for.
BatchError from_pades_error(const pades::PadesError& error);

}  // namespace kalvex::bulk::orchestrator
