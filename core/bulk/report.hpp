#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/bulk/error.hpp"
#include "core/templates/clock.hpp"

// The CSV report a bulk run leaves in the reports folder.
namespace kalvex::bulk::orchestrator {

// One handled file: signed ("BAŞARILI"), failed ("BAŞARISIZ") or skipped
// ("ATLANDI"). Paths are display text.
struct CsvRow {
  std::uint64_t sira = 0;
  std::string dosya_adi;
  std::string kaynak_yolu;
  std::string durum;
  std::string rol;
  std::string imzaci;
  std::string esys;
  std::string cikti_yolu;
  std::string imza_zamani;
  std::string seviye;
  std::uint64_t sure_ms = 0;
  std::string hata_kodu;
  std::string hata_aciklamasi;
};

CsvRow row_failed(std::uint64_t sira, std::string display_name, const std::filesystem::path& source,
                  std::string role_name, BatchError code);

// The file's bytes: byte-order mark, header, one line per row, CR LF after
// every line.
std::string report_text(std::span<const CsvRow> rows);

// "bulk-2025-03-14T09-31-12.518204+03-00.csv".
std::string report_file_name(templates::TrDateTime now);

// Writes the report into `reports_dir` (created when missing); none when there
// is no folder or the write failed (logged).
std::optional<std::filesystem::path> write_report(
    const std::optional<std::filesystem::path>& reports_dir, std::span<const CsvRow> rows);

}  // namespace kalvex::bulk::orchestrator
