/*
 * Feeds read_entries archives made by Python's zipfile and the zip command, tools with their own
 * habits of laying out headers. python_zip wraps a body in fill(z), runs the script and returns
 * what it prints, so the target line decides whether the archive goes to a file or a pipe. The
 * same body is read back both ways through expect_two_files, and the last test expects a refusal.
 * Running them needs python3, bash and zip.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/verify/zip/read_entries.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/run.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::verify::zip {
namespace {

// Archives as Python's zipfile writes them: to a file, or to a pipe, where it
// cannot seek back and so follows each entry with a data descriptor.
Bytes python_zip(const std::string& target, const std::string& body) {
  const std::string script =
      "import sys, zipfile\n"
      "def fill(z):\n" +
      body + "\n" + target;
  // If the process never started, the reason is in done.error() and the result is empty; if the
  // script failed, the reason is in err.
  const auto done = testing::run(testing::python3(), {"-c", script});
  EXPECT_TRUE(done && done->status.success()) << (done ? done->err : done.error());
  return done ? to_bytes(done->out) : Bytes{};
}

// Indented because it becomes the body of fill(z). It makes three entries: stored, deflated, and
// one streamed through z.open, whose two bytes times 100 give the 200 checked later.
constexpr const char* kTwoFiles =
    "    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.etsi.asic-s+zip')\n"
    "    z.writestr('data/a.txt', 'A' * 5000, compress_type=zipfile.ZIP_DEFLATED)\n"
    "    with z.open('META-INF/signature.p7s', 'w') as f: f.write(b'\\x30\\x00' * 100)\n";

// A failed ASSERT leaves this helper, not the calling test.
void expect_two_files(const Bytes& archive) {
  const auto entries = read_entries(archive);
  ASSERT_TRUE(entries.has_value()) << display(entries.error());
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].name, "mimetype");
  EXPECT_EQ((*entries)[1].data, Bytes(5000, 'A'));
  EXPECT_EQ((*entries)[2].name, "META-INF/signature.p7s");
  EXPECT_EQ((*entries)[2].data.size(), 200u);
}

TEST(ReadEntriesOfOtherWriters, ReadsPythonArchivesWithAndWithoutDataDescriptors) {
  const std::filesystem::path dir = testing::temp_dir("kalvex-zip");
  const std::string file = (dir / "seekable.zip").string();
  python_zip("with zipfile.ZipFile('" + file + "', 'w') as z: fill(z)", kTwoFiles);
  expect_two_files(testing::read_file(file));
  const Bytes piped =
      python_zip("with zipfile.ZipFile(sys.stdout.buffer, 'w') as z: fill(z)", kTwoFiles);
  // Bit 3 of the general flags says a data descriptor follows.
  ASSERT_GT(piped.size(), 8u);
  // Byte 6 is the low half of the flags in the first local header, and 0x08 is 1 << 3.
  EXPECT_NE(piped[6] & 0x08, 0);
  expect_two_files(piped);
}

TEST(ReadEntriesOfOtherWriters, ReadsAnArchiveOfTheZipTool) {
  const std::filesystem::path dir = testing::temp_dir("kalvex-zip");
  const auto made = testing::run(
      testing::bash(),
      {"-c", "cd '" + dir.string() +
                 "' && mkdir -p data && printf 'hello' > data/a.txt && head -c 20000 /dev/zero > "
                 "data/zeros && zip -q -X out.zip data/a.txt data/zeros"});
  ASSERT_TRUE(made && made->status.success()) << (made ? made->err : made.error());
  const auto entries = read_entries(testing::read_file(dir / "out.zip"));
  ASSERT_TRUE(entries.has_value()) << display(entries.error());
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].data, to_bytes("hello"));
  EXPECT_EQ((*entries)[1].data, Bytes(20000, 0));
}

// 200 MiB of zeros deflate to about 200 KB; the ratio cap refuses the archive
// from its declared sizes, before anything is inflated.
TEST(ReadEntriesOfOtherWriters, RefusesAnArchiveThatWouldExpandTwoHundredFold) {
  const Bytes bomb =
      python_zip("with zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED) as z: fill(z)",
                 "    with z.open('zeros', 'w') as f:\n"
                 "        for _ in range(200): f.write(bytes(1 << 20))\n");
  // 200 MiB held in under 1 MiB proves a ratio above 200 to 1 before the reader is asked.
  ASSERT_LT(bomb.size(), 1u << 20);
  const auto entries = read_entries(bomb);
  ASSERT_FALSE(entries.has_value());
  EXPECT_EQ(entries.error().kind, ErrorKind::Limit);
  EXPECT_EQ(display(entries.error()), "ZIP sıkıştırma oranı sınırı aşıldı");
}

}  // namespace
}  // namespace kalvex::verify::zip
