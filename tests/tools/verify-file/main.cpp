// verify-file: verifies one signed file as the application does and prints
// the report on one line, for tests and for checking files by hand. Never
// shipped.
#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/verify/read_calm.hpp"
#include "base/mapped_file.hpp"
#include "base/time.hpp"
#include "core/trust_store/store.hpp"
#include "core/verify/entry/verify_file.hpp"
#include "core/verify/report/report_json.hpp"
#include "core/verify/roots/builtin.hpp"

namespace kalvex::tools {
namespace {

// Turns the command line into an Options, maps the named file and any original, gathers the trust
// anchors, verifies at one instant and writes the report to standard output. Bad arguments are
// rejected before a file is opened. Each failure in run goes through cannot_read, which prints the
// reason and yields status 1, so status 2 comes from main alone. The report is written last, after
// both mappings are confirmed unchanged, so a failed run leaves standard output empty.
constexpr std::string_view kUsage =
    "usage: verify-file FILE [--original PATH] [--extra-roots DIR] [--at RFC3339]\n"
    "  Verifies FILE against the 45 built-in trust anchors plus the certificates in DIR\n"
    "  (read as the user's trust-root folder is read), at the given time or now, and\n"
    "  prints the report as one line of JSON. Exit 0 when a report was made (whatever\n"
    "  its verdicts), 1 when a file cannot be read, 2 on a usage error.\n";

struct Options {
  std::filesystem::path file;
  std::optional<std::filesystem::path> original;
  std::optional<std::filesystem::path> extra_roots;
  // Unix seconds; when absent, run uses the current time.
  std::optional<std::int64_t> at;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options o;
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool takes_value = arg == "--original" || arg == "--extra-roots" || arg == "--at";
    if (takes_value) {
      if (i + 1 >= argc) return std::nullopt;
      // The argument after an option is its value whatever it looks like: "--original --at" stores
      // the path "--at".
      const std::string_view value = argv[++i];
      // Each option may be given once. A second --at finds o.at already set, matches no branch and
      // ends in the usage error below.
      if (arg == "--original" && !o.original) {
        o.original = value;
      } else if (arg == "--extra-roots" && !o.extra_roots) {
        o.extra_roots = value;
      } else if (arg == "--at" && !o.at) {
        const auto instant = time::parse_rfc3339(value);
        if (!instant) return std::nullopt;
        o.at = time::unix_seconds(*instant);
      } else {
        return std::nullopt;
      }
    } else if (arg.starts_with("-") || have_file) {
      // Reached by unknown options, --help included, and by a second FILE. A file whose name
      // begins with a dash can be passed as "./-name".
      return std::nullopt;
    } else {
      o.file = arg;
      have_file = true;
    }
  }
  if (!have_file) return std::nullopt;
  return o;
}

// Returns the exit status, so that a caller can report and leave in one statement.
int cannot_read(const std::filesystem::path& path, const std::string& why) {
  std::fprintf(stderr, "verify-file: cannot read %s: %s\n", path.c_str(), why.c_str());
  return 1;
}

// The file mapped as the application maps it, with the application's cap.
std::expected<file::MappedFile, int> map_file(const std::filesystem::path& path) {
  auto mapped = file::MappedFile::open(path, commands::verify::kMaxVerifiedFileSize);
  // The message is printed here; the error carries only the exit status, which run returns as it
  // is.
  if (!mapped) return std::unexpected(cannot_read(path, mapped.error().text));
  return std::move(*mapped);
}

int run(const Options& o) {
  auto mapped = map_file(o.file);
  if (!mapped) return mapped.error();
  // Declared at this level because the verification reads it through a view and intact() is asked
  // afterwards; the mapping has to outlive the block that opens it.
  std::optional<file::MappedFile> original;
  if (o.original) {
    auto original_mapped = map_file(*o.original);
    if (!original_mapped) return original_mapped.error();
    original = std::move(*original_mapped);
  }
  std::vector<Bytes> anchors = verify::roots::all_trusted_root_ders();
  if (o.extra_roots) {
    // With an error code, is_directory returns false for a missing path instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(*o.extra_roots, ec)) {
      return cannot_read(*o.extra_roots, "not a directory");
    }
    for (Bytes& root : trust_store::load_extra_roots_from(*o.extra_roots)) {
      anchors.push_back(std::move(root));
    }
  }
  const std::int64_t at = o.at.value_or(time::unix_seconds(time::system_now()));
  const verify::VerifyReport report = verify::verify_named_file_with(
      o.file.filename().string(), mapped->bytes(),
      original ? std::optional<ByteView>(original->bytes()) : std::nullopt, anchors, at);
  // Asked only after verification, because a change made while the bytes were being read would
  // make the report describe neither the old nor the new content.
  if (!mapped->intact()) return cannot_read(o.file, "changed while it was verified");
  if (original && !original->intact()) {
    return cannot_read(*o.original, "changed while it was verified");
  }
  const std::string line = verify::report_json(report).dump() + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}

}  // namespace
}  // namespace kalvex::tools

int main(int argc, char** argv) {
  const auto options = kalvex::tools::parse_options(argc, argv);
  if (!options) {
    // fputs needs a terminating null, which data() has here because kUsage views a whole string
    // literal.
    std::fputs(kalvex::tools::kUsage.data(), stderr);
    return 2;
  }
  return kalvex::tools::run(*options);
}
