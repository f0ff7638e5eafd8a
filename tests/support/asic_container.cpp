/*
 * Builds ZIP containers with outside tools, and the signature file that goes into an ASiC-E
 * container. Each call works in its own numbered subdirectory, where the member data is first
 * written to disk for the tool to pick up. The signature file is made the same way: the signed
 * files are laid out under their names, a template refers to them, and the signing helper fills it
 * in. Failures are recorded as test expectations and end in empty bytes, so a caller has to expect
 * an empty result.
 */
#include "tests/support/asic_container.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "base/file.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/run.hpp"
#include "tests/support/tools.hpp"
#include "tests/support/xml_signing.hpp"

namespace kalvex::testing::asic {
namespace {

namespace fs = std::filesystem;

// Reads [[name, data file, stored], ...] on stdin; writes the archive to the
// file named by its argument, or to stdout when there is none.
constexpr const char* kPythonWriter = R"(
import json, sys, zipfile
members = json.load(sys.stdin)
target = sys.argv[1] if len(sys.argv) > 1 else sys.stdout.buffer
with zipfile.ZipFile(target, 'w') as z:
    for name, path, stored in members:
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 2, 3, 4, 6))
        info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
        with open(path, 'rb') as f:
            z.writestr(info, f.read())
)";

// The counter is shared by the whole process, so repeated calls with one work folder get
// container-0, container-1 and so on, and never see each other's out.zip.
fs::path fresh_dir(const fs::path& work) {
  static std::atomic<int> counter{0};
  const fs::path dir = work / ("container-" + std::to_string(counter++));
  fs::create_directories(dir);
  return dir;
}

Bytes by_python(const fs::path& dir, const std::vector<Member>& members, bool piped) {
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Data files are named by index, not by member name, so a name that could not exist as a file,
    // or one used twice, still reaches the archive.
    const fs::path data = dir / ("member-" + std::to_string(i));
    EXPECT_TRUE(file::write_all(data, members[i].data));
    list.push_back({members[i].name, data.string(), members[i].stored});
  }
  const fs::path out = dir / "out.zip";
  std::vector<std::string> args = {"-c", kPythonWriter};
  if (!piped) args.push_back(out.string());
  RunOptions options;
  options.input = to_bytes(list.dump());
  const auto done = run(python3(), args, options);
  EXPECT_TRUE(done && done->status.success()) << (done ? done->err : done.error());
  if (!done || !done->status.success()) return {};
  return piped ? to_bytes(done->out) : read_file(out);
}

// Members are written as real files first, then added by one zip run each, which keeps their order
// and lets each choose its own compression. Two members with the same name share one file and end
// as one entry, unlike with the Python writer. The work path has to be absolute, because the
// script changes directory before zip opens the archive.
Bytes by_zip_tool(const fs::path& dir, const std::vector<Member>& members) {
  const fs::path tree = dir / "tree";
  for (const auto& member : members) {
    const fs::path path = tree / member.name;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(file::write_all(path, member.data));
  }
  const fs::path out = dir / "out.zip";
  // zip opens the names relative to where it runs.
  for (const auto& member : members) {
    // With -c, bash takes the next argument as $0, here the tree, and the rest as $@, so paths
    // need no quoting of their own. exec makes the exit status that of zip.
    std::vector<std::string> args = {"-c", "cd \"$0\" && exec zip -q -X \"$@\"", tree.string()};
    if (member.stored) args.push_back("-0");
    args.insert(args.end(), {out.string(), member.name});
    const auto done = run(bash(), args);
    EXPECT_TRUE(done && done->status.success()) << (done ? done->err : done.error());
    if (!done || !done->status.success()) return {};
  }
  return read_file(out);
}

// The root element is left open here; xades_signature_file adds the closing tag after the
// signature.
constexpr std::string_view kSignaturesRoot =
    "<asic:XAdESSignatures xmlns:asic=\"http://uri.etsi.org/02918/v1.2.1#\">";

}  // namespace

Bytes container(const fs::path& work, const std::vector<Member>& members, Writer writer) {
  const fs::path dir = fresh_dir(work);
  switch (writer) {
    case Writer::PythonFile:
      return by_python(dir, members, false);
    case Writer::PythonPipe:
      return by_python(dir, members, true);
    case Writer::ZipTool:
      return by_zip_tool(dir, members);
  }
  return {};
}

Bytes xades_signature_file(const fs::path& work, const std::vector<Member>& files) {
  namespace sig = xmlsig;
  const fs::path dir = fresh_dir(work);
  sig::Template t{"sig", std::string(sig::kExcC14n), std::string(sig::kRsaSha256), {}, ""};
  // "#sp" has to match the "sp" id given to xades_object below, or the reference points at
  // nothing.
  t.references.push_back(
      {"#sp", {std::string(sig::kExcC14n)}, std::string(sig::kSignedPropertiesType)});
  // Each file is written under the same relative name that its reference carries, in the folder
  // the signing runs in, so the reference can be resolved to the data.
  for (const auto& file : files) {
    fs::create_directories((dir / file.name).parent_path());
    EXPECT_TRUE(file::write_all(dir / file.name, file.data));
    t.references.push_back({file.name, {}, ""});
  }
  t.objects = sig::xades_object("sig", "sp", read_file(verify_pki() / "signer.der"));
  const std::string document =
      fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n{}{}</asic:XAdESSignatures>",
                  kSignaturesRoot, sig::signature_template(t));
  const auto signed_document = sig::sign(dir, document, sig::rsa_signer());
  EXPECT_TRUE(signed_document) << signed_document.error();
  return to_bytes(signed_document.value_or(""));
}

}  // namespace kalvex::testing::asic
