#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "core/appearance/raster/render.hpp"
#include "core/appearance/resolved_appearance.hpp"
#include "core/pades/error.hpp"
#include "core/pades/placement.hpp"
#include "core/pades/tbs.hpp"
#include "platform/crypto/digest.hpp"

// The small checks and conversions of one signature, each with the user's
// text for its failure.
namespace kalvex::commands::sign {

std::expected<void, std::string> ensure_logged_in(bool logged_in);

// An absent hash skips the check; otherwise the file's SHA-256 (`sha256`) in
// hex must equal the expected text trimmed of white space, ignoring ASCII case.
std::expected<void, std::string> verify_document_unchanged(
    ByteView sha256, const std::optional<std::string>& expected_sha256);

// Logs the engine's English text at ERROR and gives the user's sentence.
std::string pades_error_tr(const pades::PadesError& error);

// The revision after `pdf`, which it leaves out; `pdf_hash` is SHA-256 fed
// with exactly `pdf`, `raw_titles` the scan of `pdf` when it was made ahead,
// `canvas` the picture's blank canvas when it was made ahead.
// The engine's error is left to pades_error_tr.
pades::Result<pades::Tbs> prepare_for_sign(
    ByteView pdf, crypto::Hasher pdf_hash, std::optional<incremental::RawTitleScan> raw_titles,
    std::optional<appearance::raster::Canvas> canvas, const pades::PlacementInput& field,
    const appearance::ResolvedAppearance& resolved, ByteView signer_der,
    const std::vector<Bytes>& chain, const pades::SigningTime& signing_time, bool want_timestamp);

// "<stem>_imzali.pdf" for the source: the stem of its file name ("belge.pdf"
// when it has none or it is not UTF-8), "belge" for a stem that is missing,
// not UTF-8 or blank.
std::string default_output_name(const std::filesystem::path& source);

}  // namespace kalvex::commands::sign
