#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/bulk/error.hpp"
#include "core/bulk/placement.hpp"

// The failure folders of a bulk run: beside the sources, a copy of every file
// that failed and a hatalar.txt listing them.
namespace kalvex::bulk::orchestrator {

struct FailureEntry {
  std::filesystem::path folder;
  std::string line;  // display name, tab, code, tab, reason
};

// The folders and entries a run has produced so far, in order.
struct FailureRecords {
  std::vector<std::filesystem::path> folders;
  std::vector<FailureEntry> entries;
};

// "hatali" beside the source; under a mirror, the source's folder below the
// mirror's "<name>_hatali" folder.
std::filesystem::path failure_folder(const std::filesystem::path& source,
                                     const pipeline::OutputPlacement& placement);

// Copies a failed regular file into its failure folder under a name no entry
// holds (numbered as outputs are) and records it. Every failure is logged
// and leaves the run going: no copy, no entry.
void copy_failed_file(const std::filesystem::path& source,
                      const pipeline::OutputPlacement& placement, BatchError code,
                      FailureRecords& records);

// Writes each folder's hatalar.txt: an earlier run's list with this run's
// lines after it, or the header and this run's lines.
void write_hatali_reports(const FailureRecords& records);

}  // namespace kalvex::bulk::orchestrator
