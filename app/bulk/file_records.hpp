#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/bulk/sign_write_one.hpp"
#include "core/appearance/cert_view.hpp"
#include "core/bulk/report.hpp"

// What a bulk run records of each handled file besides its event: the audit
// entry and the report row.
namespace kalvex::bulk::orchestrator {

// One sign_pdf audit entry: for a signed file the level reached, for a
// failed one the level asked for and the code.
void audit_file(bool success, const std::filesystem::path& source, std::string_view thumbprint,
                std::string_view role_name, std::string_view level,
                std::optional<std::string_view> code);

CsvRow row_signed(std::uint64_t sira, const std::filesystem::path& source, std::string role_name,
                  const appearance::CertView& signer, const FileSigned& signed_file);

CsvRow row_skipped(std::uint64_t sira, const std::filesystem::path& source, std::string role_name);

}  // namespace kalvex::bulk::orchestrator
