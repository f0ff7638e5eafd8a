/*
 * Runs outside programs for the tests and builds the shared fixtures with them. Fixtures are made
 * on first use and kept in function statics, each in a temporary directory that an exit handler
 * deletes. The two ways of failing differ: the run functions report through the result's code,
 * while building a fixture or reading a file aborts the process, since no test could go on without
 * it.
 */
#include "tests/support/fixtures.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "base/file.hpp"
#include "tests/support/run.hpp"

namespace kalvex::testing {
namespace {

// Tries the folders from left to right and gives an empty path when none has the program. With
// "/a:/b" the first round tries /a and leaves "/b"; the second finds no colon, takes all that is
// left and ends the search.
std::filesystem::path find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return {};
}

// std::abort skips the exit handlers, so directories from temp_dir stay on disk after it.
[[noreturn]] void abort_with(const std::string& text) {
  std::fprintf(stderr, "test fixture: %s\n", text.c_str());
  std::abort();
}

void must_run(const std::string& tool, const std::vector<std::string>& args) {
  const ToolResult r = run_tool(tool, args);
  if (r.code != 0) abort_with(tool + " failed (" + std::to_string(r.code) + "): " + r.err);
}

}  // namespace

ToolResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
  auto finished = run(program, args);
  // Here -1 comes with a reason in err; a program that ran but has no exit code also gives -1,
  // with whatever it wrote.
  if (!finished) return ToolResult{-1, "", finished.error()};
  return ToolResult{finished->status.code.value_or(-1), std::move(finished->out),
                    std::move(finished->err)};
}

ToolResult run_tool(const std::string& name, const std::vector<std::string>& args) {
  const std::filesystem::path program = find_on_path(name);
  if (program.empty()) return ToolResult{-1, "", name + " not found on PATH"};
  return run_program(program, args);
}

std::filesystem::path temp_dir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in the string itself, so pattern holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) abort_with("mkdtemp failed");
  static std::vector<std::filesystem::path> made;
  // Registered once, on the first call. The static list is constructed before the handler is
  // registered, so it is destroyed only after the handler has run.
  if (made.empty()) {
    std::atexit([] {
      std::error_code ec;
      // The error_code overload keeps a failed removal from throwing out of the exit handler.
      for (const auto& dir : made) std::filesystem::remove_all(dir, ec);
    });
  }
  made.push_back(pattern);
  return pattern;
}

const std::filesystem::path& pdf_fixtures() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path out = temp_dir("kalvex-pdfs");
    must_run("python3", {KALVEX_SOURCE_DIR "/tests/fixtures/pdf/make-pdfs.py", out.string()});
    return out;
  }();
  return dir;
}

const std::filesystem::path& pki_fixtures() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path out = temp_dir("kalvex-pki");
    must_run("bash", {KALVEX_SOURCE_DIR "/tests/fixtures/pki/make-pki.sh", out.string()});
    return out;
  }();
  return dir;
}

const std::filesystem::path& nss_db() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path out = temp_dir("kalvex-nss");
    const std::string db = "sql:" + out.string();
    // The database has to exist before certificates can be added to it.
    must_run("certutil", {"-N", "-d", db, "--empty-password"});
    must_run("certutil", {"-A", "-d", db, "-n", "Kalvex Test Root", "-t", "CT,C,C", "-i",
                          (pki_fixtures() / "root.pem").string()});
    // Empty trust flags: the intermediate is known but is trusted only through its chain to the
    // root.
    must_run("certutil", {"-A", "-d", db, "-n", "Kalvex Test Intermediate", "-t", ",,", "-i",
                          (pki_fixtures() / "intermediate.pem").string()});
    return out;
  }();
  return dir;
}

Bytes read_file(const std::filesystem::path& path) {
  auto bytes = file::read_all(path);
  if (!bytes) abort_with("cannot read " + path.string() + ": " + bytes.error().text);
  return std::move(*bytes);
}

}  // namespace kalvex::testing
