/*
 * Checks how saved accounts live in a JSON file below the home directory: the form of their ids,
 * their order after logins, and what becomes of damaged content. HOME points at the fixture's
 * temporary directory, so loads and logins work on a real file there. Results are read back both
 * as records and as the file's own bytes.
 */
#include "app/auth/accounts.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::auth::accounts {
namespace {

class SavedAccounts : public testing::TempDirTest {
 protected:
  std::filesystem::path file() const { return dir_ / ".kalvex-qes" / "accounts.json"; }
  void write(std::string_view text) const {
    std::filesystem::create_directories(file().parent_path());
    ASSERT_TRUE(file::write_all(file(), as_bytes(text)).has_value());
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const SavedAccount& a : load()) out.push_back(a.id);
    return out;
  }
  // dir_ belongs to the base class and so is ready when this initialiser runs; file() must name
  // the same place the code under test derives from HOME.
  testing::EnvOverrides home_{"HOME", dir_.string()};
};

TEST_F(SavedAccounts, IdsAreTrimmedAndAsciiLowerCased) {
  EXPECT_EQ(account_id("  Ayşe.KAYA@Example.COM \t"), "ayşe.kaya@example.com");
  // White space outside ASCII is trimmed too, but İ keeps its case because only ASCII letters are
  // lowered.
  EXPECT_EQ(account_id("\xe2\x80\x83İlker@X.tr\xc2\xa0"), "İlker@x.tr");
}

TEST_F(SavedAccounts, RecordLoginPutsTheAccountFirstOnce) {
  EXPECT_EQ(to_json(load()).dump(), "[]");
  record_login("  Ali@Example.com ", "  Ali Veli ");
  record_login("zeynep@example.com", "");
  record_login("ALI@example.com", "Ali");
  const auto list = load();
  // Three logins leave two entries: the first and third share an id, so the later one replaces the
  // email and name and moves to the front.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "ali@example.com");
  EXPECT_EQ(list[0].email, "ALI@example.com");
  EXPECT_EQ(list[0].display_name, "Ali");
  EXPECT_TRUE(list[0].last_login.ends_with("Z"));
  EXPECT_EQ(list[1].id, "zeynep@example.com");
  EXPECT_EQ(testing::mode_of(file()), 0600);
  const auto text = file::read_all(file()).value();
  EXPECT_TRUE(as_text(text).starts_with("[\n  {\n    \"id\": \"ali@example.com\",\n"));
  EXPECT_TRUE(as_text(text).ends_with("}\n]"));

  forget("ALI@example.com");  // ids are compared as given
  EXPECT_EQ(load().size(), 2u);
  forget("ali@example.com");
  EXPECT_EQ(ids(), std::vector<std::string>{"zeynep@example.com"});
}

TEST_F(SavedAccounts, ADamagedEntryIsSkippedAndAFileThatIsNoListIsKeptAside) {
  // Only the first entry survives: the second lacks last_login, and the other three have ids of
  // forms that are not accepted as accounts.
  write(R"([{"id":"a@x","email":"a@x","display_name":"A","last_login":"2026-01-01T00:00:00Z","x":1},
            {"id":"b@x","email":"b@x","display_name":"B"},
            {"id":"default","email":"default","display_name":"","last_login":"t"},
            {"id":"c::device","email":"c::device","display_name":"","last_login":"t"},
            {"id":"tsa-cred:https://t","email":"e","display_name":"","last_login":"t"}])");
  EXPECT_EQ(ids(), std::vector<std::string>{"a@x"});
  record_login("c@x", "C");
  EXPECT_EQ(ids(), (std::vector<std::string>{"c@x", "a@x"}));
  // Saving writes the known fields only, so the extra "x" of the first entry is gone after the
  // login.
  EXPECT_EQ(as_text(file::read_all(file()).value()).find("\"x\""), std::string::npos);

  write("{not a list");
  EXPECT_TRUE(load().empty());
  EXPECT_EQ(as_text(file::read_all(std::filesystem::path(file()).concat(".bad")).value()),
            "{not a list");
  record_login("d@x", "D");
  EXPECT_EQ(ids(), std::vector<std::string>{"d@x"});
}

}  // namespace
}  // namespace kalvex::auth::accounts
