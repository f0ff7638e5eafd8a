/*
 * Builds the CSV text of a run's report and stores it. report_text puts the header in front and
 * lets append_line format each row; write_report names the file by the current time and hands the
 * whole text to atomic_write at once. A missing folder and a failed write look the same to the
 * caller; only the second leaves a log entry.
 */
#include "core/bulk/report.hpp"

#include <algorithm>

#include "base/atomic_write.hpp"
#include "base/utf8.hpp"
#include "core/bulk/csv.hpp"
#include "core/bulk/naming.hpp"
#include "platform/log/log.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::bulk::orchestrator"};

// Lets spreadsheet programs recognise the text as UTF-8, which the Turkish letters need.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeader =
    "sira;dosya_adi;kaynak_yolu;durum;rol;imzaci;esys;cikti_yolu;imza_zamani;seviye;sure_ms;"
    "hata_kodu;hata_aciklamasi";

// The cells must follow the column order of kHeader. The two numbers go in unescaped, since digits
// need no quoting, and the last cell bypasses `cell` so that no separator trails it.
void append_line(std::string& out, const CsvRow& row) {
  const auto cell = [&out](std::string_view text) {
    out += csv::escape(text);
    out += ';';
  };
  out += std::to_string(row.sira);
  out += ';';
  cell(row.dosya_adi);
  cell(row.kaynak_yolu);
  cell(row.durum);
  cell(row.rol);
  cell(csv::strip_email(row.imzaci));
  cell(csv::strip_email(row.esys));
  cell(row.cikti_yolu);
  cell(row.imza_zamani);
  cell(row.seviye);
  out += std::to_string(row.sure_ms);
  out += ';';
  cell(row.hata_kodu);
  out += csv::escape(row.hata_aciklamasi);
  out += "\r\n";
}

}  // namespace

CsvRow row_failed(std::uint64_t sira, std::string display_name, const std::filesystem::path& source,
                  std::string role_name, BatchError code) {
  // The fields not set below keep their defaults, so signer, output path and signing time stay
  // empty and the duration is 0.
  CsvRow row;
  row.sira = sira;
  row.dosya_adi = std::move(display_name);
  row.kaynak_yolu = utf8::lossy(source.native());
  row.durum = "BAŞARISIZ";
  row.rol = std::move(role_name);
  row.hata_kodu = bulk::code(code);
  row.hata_aciklamasi = reason_tr(code);
  return row;
}

std::string report_text(std::span<const CsvRow> rows) {
  std::string out(kByteOrderMark);
  out += kHeader;
  out += "\r\n";
  for (const CsvRow& row : rows) append_line(out, row);
  return out;
}

std::string report_file_name(templates::TrDateTime now) {
  std::string stamp = templates::rfc3339_tr(now);
  // Some systems do not allow colons in file names: 09:31:12 becomes 09-31-12.
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  return "bulk-" + stamp + ".csv";
}

std::optional<std::filesystem::path> write_report(
    const std::optional<std::filesystem::path>& reports_dir, std::span<const CsvRow> rows) {
  if (!reports_dir) return std::nullopt;
  const std::filesystem::path path = *reports_dir / report_file_name(templates::now_offset_tr());
  if (auto written = store::atomic_write(path, as_bytes(report_text(rows))); !written) {
    kLog.warn("bulk report write failed: {}", display(written.error()));
    return std::nullopt;
  }
  return path;
}

}  // namespace kalvex::bulk::orchestrator
