/*
 * Checks how the updater tells whether the running program came from an AppImage, a Debian package
 * or neither. Every input travels in an InstallProbe: the executable's path, the two environment
 * values and the package list, so no test touches the real environment. The fixture builds a valid
 * AppImage setup, and the tests change parts of it to see the answer turn.
 */
#include "core/update/install_kind.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::update {
namespace {

// The length is given because the bytes include a zero, at which a plain C string would end: 4 + 4
// + 3 makes 11. The literal is split because a hex escape takes in every hex digit after it, and
// both "E" and "A" are hex digits.
const std::string kType2 = std::string(
                               "\x7f"
                               "ELF\x02\x01\x01\x00"
                               "AI\x02",
                               11) +
                           "filler";

// A mounted AppImage's folder with the executable inside, the AppImage file
// beside it, and a package list naming another program.
class InstallKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(appdir_ / "usr/bin");
    write(executable_, "program");
    write(appimage_, kType2);
    write(list_, "/usr/bin/other\n");
  }

  static void write(const std::filesystem::path& path, const std::string& text) {
    ASSERT_TRUE(file::write_all(path, as_bytes(text)));
  }

  InstallProbe probe() const { return {executable_, appimage_.string(), appdir_.string(), list_}; }

  testing::TempDir dir_;
  // The paths below are built from dir_ and appdir_, so the declaration order has to stay as it
  // is.
  std::filesystem::path appdir_ = dir_ / "mount";
  std::filesystem::path executable_ = appdir_ / "usr/bin/program";
  std::filesystem::path appimage_ = dir_ / "App.AppImage";
  std::filesystem::path list_ = dir_ / "package.list";
};

TEST_F(InstallKindTest, DecidesTheKindFromTheVariablesTheFileAndThePackageList) {
  // Each call starts from a fresh valid probe and alters one value, so a changed answer can only
  // come from that value.
  const auto with = [&](auto change) {
    InstallProbe p = probe();
    change(p);
    return installation(p).kind;
  };
  EXPECT_EQ(installation(probe()).kind, InstallKind::AppImage);
  EXPECT_EQ(installation(probe()).appimage, appimage_);
  EXPECT_EQ(with([](InstallProbe& p) { p.appdir_variable.reset(); }), InstallKind::Neither);
  EXPECT_EQ(with([](InstallProbe& p) { p.appimage_variable.reset(); }), InstallKind::Neither);
  EXPECT_EQ(with([&](InstallProbe& p) { p.executable = dir_ / "elsewhere"; }),
            InstallKind::Neither);
  // The folder named here is a sibling of the mount and does not contain the executable, so the
  // variable does not describe this program.
  EXPECT_EQ(with([&](InstallProbe& p) { p.appdir_variable = (dir_ / "mount-other").string(); }),
            InstallKind::Neither);
  EXPECT_EQ(with([&](InstallProbe& p) { p.appimage_variable = appdir_.string(); }),
            InstallKind::Neither);  // a directory

  // The link leads to the valid AppImage and is still refused, so the path has to name the file
  // itself.
  std::filesystem::create_symlink(appimage_, dir_ / "link.AppImage");
  EXPECT_EQ(with([&](InstallProbe& p) { p.appimage_variable = (dir_ / "link.AppImage").string(); }),
            InstallKind::Neither);
  write(dir_ / "plain",
        "\x7f"
        "ELF\x02\x01\x01\x00\x00\x00\x00 not an AppImage");
  EXPECT_EQ(with([&](InstallProbe& p) { p.appimage_variable = (dir_ / "plain").string(); }),
            InstallKind::Neither);
  // Four bytes end before the place where the AppImage marker would stand, and a file that short
  // must give a plain "no".
  write(dir_ / "short",
        "\x7f"
        "ELF");
  EXPECT_EQ(with([&](InstallProbe& p) { p.appimage_variable = (dir_ / "short").string(); }),
            InstallKind::Neither);
}

TEST_F(InstallKindTest, IsADebWhenThePackageListNamesTheExecutable) {
  InstallProbe p = probe();
  p.appimage_variable.reset();  // APPIMAGE inherited alone is no AppImage
  p.appdir_variable.reset();
  EXPECT_EQ(installation(p).kind, InstallKind::Neither);
  write(list_, "/usr/bin/other\n" + executable_.string() + "\n");
  EXPECT_EQ(installation(p).kind, InstallKind::Deb);
  // The line now begins with the executable's path but goes on by one letter. It must not match,
  // so whole lines are compared, not prefixes.
  write(list_, executable_.string() + "x\n");
  EXPECT_EQ(installation(p).kind, InstallKind::Neither);
  // A package list that does not exist counts as not naming the program and is not an error.
  p.package_list = dir_ / "missing.list";
  EXPECT_EQ(installation(p).kind, InstallKind::Neither);
}

}  // namespace
}  // namespace kalvex::update
