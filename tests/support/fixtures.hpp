#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::testing {

// A finished program: its exit code (-1 when it could not be started or was
// killed) and its output; `err` says why when it could not be started.
struct ToolResult {
  int code = -1;
  std::string out, err;
};

// Runs a program (by absolute path) to its end, with its output collected.
ToolResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args);
// Runs a program found on PATH.
ToolResult run_tool(const std::string& name, const std::vector<std::string>& args);

// A fresh directory under the system's temporary folder, removed at exit.
std::filesystem::path temp_dir(const std::string& prefix);

// The test PDFs of tests/fixtures/pdf and the test PKI of tests/fixtures/pki,
// made once per process. A failure to make them aborts with the reason.
const std::filesystem::path& pdf_fixtures();
const std::filesystem::path& pki_fixtures();
// An NSS database that trusts the test root (and knows the intermediate).
const std::filesystem::path& nss_db();

Bytes read_file(const std::filesystem::path& path);

}  // namespace kalvex::testing
