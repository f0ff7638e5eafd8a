/*
 * Checks how the config file is read, written and kept through damage. Known keys become typed
 * fields, and the others are held in other_keys, so a read followed by a write does not lose them.
 * Known keys are strict about type and repetition, while unknown ones may hold any JSON. A write
 * creates missing directories and moves an unreadable file aside before replacing it. The last
 * test covers the file hash, which reports a missing file as an error.
 */
#include "core/app_dirs/config.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/file.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::app_dirs {
namespace {

using ConfigFile = testing::TempDirTest;

// Gives a marker instead of failing, so that a comparison with the expected text fails and shows
// the marker.
std::string read_text(const std::filesystem::path& path) {
  auto bytes = file::read_all(path);
  return bytes ? std::string(as_text(*bytes)) : std::string("<unreadable>");
}

// The config read back, or an empty one with a test failure.
Config read_ok(const std::filesystem::path& path) {
  auto config = read_config(path);
  EXPECT_TRUE(config.has_value()) << config.error().text;
  // An empty config lets the test go on after the failure has been recorded.
  return config.value_or(Config{});
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  // A failed assertion only leaves this helper; the calling test continues.
  ASSERT_TRUE(file::write_all(path, as_bytes(text)).has_value());
}

TEST(ConfigText, KnownKeysFirstThenOtherKeysSortedAndIndented) {
  Config full;
  // The quote inside the path checks that strings are escaped in the output.
  full.pkcs11_module_path = "/opt/m\"od/lib.so";
  full.pkcs11_module_sha256 = std::string(64, 'a');
  full.telemetry_consent = false;
  // Added with b before A, yet written with A first: other keys sort by bytes, where capitals come
  // before small letters.
  full.other_keys["b"] = json::Value::array({1, json::Value::object()});
  full.other_keys["A"] = "ü";

  Config consent_only;
  consent_only.telemetry_consent = true;

  const struct {
    Config config;
    std::string text;
  } cases[] = {
      {Config{}, "{}"},
      {consent_only, "{\n  \"telemetry_consent\": true\n}"},
      {full,
       "{\n"
       "  \"pkcs11_module_path\": \"/opt/m\\\"od/lib.so\",\n"
       "  \"pkcs11_module_sha256\": \"" +
           std::string(64, 'a') +
           "\",\n"
           "  \"telemetry_consent\": false,\n"
           "  \"A\": \"ü\",\n"
           "  \"b\": [\n"
           "    1,\n"
           "    {}\n"
           "  ]\n"
           "}"},
  };
  for (const auto& c : cases) EXPECT_EQ(config_text(c.config), c.text);
}

TEST_F(ConfigFile, UnknownKeysComeBackSortedWithNestedKeysSortedAfterTheConsent) {
  const auto path = dir_ / "config.json";
  // The input has its keys out of order at both levels. The output puts the known key first and
  // sorts the rest, inside alpha too, while the array keeps its order.
  write_text(path,
             R"({"zeta": 5, "alpha": {"b": 1, "a": [true, null]}, "telemetry_consent": true})");
  auto config = read_config(path);
  ASSERT_TRUE(config.has_value()) << config.error().text;
  ASSERT_TRUE(write_config(path, *config).has_value());
  EXPECT_EQ(read_text(path),
            "{\n"
            "  \"telemetry_consent\": true,\n"
            "  \"alpha\": {\n"
            "    \"a\": [\n"
            "      true,\n"
            "      null\n"
            "    ],\n"
            "    \"b\": 1\n"
            "  },\n"
            "  \"zeta\": 5\n"
            "}");
  // Reading the written file again must give an equal config, so only the layout has changed.
  EXPECT_EQ(read_ok(path), *config);
}

TEST_F(ConfigFile, NullKnownKeysReadAsAbsentAndAreNeverWritten) {
  const auto path = dir_ / "config.json";
  write_text(path, R"({"telemetry_consent": null, "pkcs11_module_path": null})");
  auto config = read_config(path);
  ASSERT_TRUE(config.has_value());
  // Equal to a default config: a null leaves the field unset, and an unset field is left out when
  // writing.
  EXPECT_EQ(*config, Config{});
  ASSERT_TRUE(write_config(path, *config).has_value());
  EXPECT_EQ(read_text(path), "{}");
}

TEST_F(ConfigFile, DuplicatedUnknownKeyKeepsTheLaterValue) {
  const auto path = dir_ / "config.json";
  write_text(path, R"({"x": 1, "x": {"y": 2, "y": 3}}  )"
                   "\n");
  auto config = read_config(path);
  ASSERT_TRUE(config.has_value());
  // The later x wins, and inside it the later y. A repeated known key is an error instead, as the
  // next test shows.
  EXPECT_EQ(config->other_keys.at("x"), json::Value::parse(R"({"y": 3})"));
}

TEST_F(ConfigFile, ReadErrors) {
  // 200000 nested objects (1.6 MB) crashed the reader: copying the value
  // recursed until the stack ran out.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += R"({"a":)";
  // One closing brace for each opened object, so the text is well formed and only its depth can be
  // the reason for refusal.
  deep += "1" + std::string(200000, '}');
  const struct {
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {R"({"telemetry_consent": "yes"})", "key telemetry_consent: expected"},
      {R"({"pkcs11_module_path": 7})", "key pkcs11_module_path: expected"},
      {R"({"pkcs11_module_sha256": "a", "pkcs11_module_sha256": "b"})",
       "duplicate key: pkcs11_module_sha256"},
      {"[1, 2]", "expected a JSON object"},
      {"{} {}", "invalid JSON"},
      {"{\"a\": ", "invalid JSON"},
      {"", "invalid JSON"},
      {deep, "invalid JSON: nested deeper than"},
  };
  const auto path = dir_ / "config.json";
  // The same path is overwritten for each case, so each read sees only its own text.
  for (const auto& c : cases) {
    write_text(path, c.text);
    auto config = read_config(path);
    ASSERT_FALSE(config.has_value()) << c.text.substr(0, 40);
    // Bad syntax, a wrong type and a repeated key share this one code; callers can tell them apart
    // only by the text.
    EXPECT_EQ(config.error().code, std::make_error_code(std::errc::illegal_byte_sequence));
    // Only the start is compared, because the rest of a message may vary with the details of the
    // error.
    EXPECT_TRUE(config.error().text.starts_with(c.error))
        << c.text.substr(0, 40) << " -> " << config.error().text;
  }
}

// The code differs from that of a damaged file, so a caller can tell a first start from a broken
// config.
TEST_F(ConfigFile, MissingFileIsAnErrorNotAnEmptyConfig) {
  auto config = read_config(dir_ / "config.json");
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().code, std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST_F(ConfigFile, WriteCreatesMissingDirectoriesPrivatelyAndTheFileOwnerOnly) {
  // Neither home nor .kalvex-qes exists yet, and both must be created with mode 0700, not just the
  // last one.
  const auto path = dir_ / "home" / ".kalvex-qes" / "config.json";
  Config config;
  config.telemetry_consent = true;
  ASSERT_TRUE(write_config(path, config).has_value());
  EXPECT_EQ(testing::mode_of(dir_ / "home"), 0700);
  EXPECT_EQ(testing::mode_of(dir_ / "home" / ".kalvex-qes"), 0700);
  EXPECT_EQ(testing::mode_of(path), 0600);
  EXPECT_EQ(read_ok(path), config);
}

TEST_F(ConfigFile, DamagedFileIsMovedAsideBeforeItIsReplaced) {
  const auto path = dir_ / "config.json";
  // The text breaks off in the middle of an object, so it cannot be parsed and its key "other"
  // cannot be carried over.
  write_text(path, "{\"other\": 1, oops");
  Config config;
  config.telemetry_consent = false;
  ASSERT_TRUE(write_config(path, config).has_value());
  EXPECT_EQ(read_ok(path), config);

  // The name ends in the time of the move, so the file is found by its prefix.
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    if (entry.path().filename().string().starts_with("config.json.corrupt-")) {
      aside.push_back(entry.path());
    }
  }
  ASSERT_EQ(aside.size(), 1u);
  // The damaged content must be kept byte for byte, so that it can still be repaired by hand.
  EXPECT_EQ(read_text(aside[0]), "{\"other\": 1, oops");
  // config.json.corrupt-2026-12-17T14-04-22Z: a UTC time with no colon in it.
  const std::string name = aside[0].filename().string();
  EXPECT_EQ(name.find(':'), std::string::npos);
  EXPECT_TRUE(name.ends_with("Z")) << name;

  // A readable file is simply replaced.
  ASSERT_TRUE(write_config(path, Config{}).has_value());
  // The config and the one file moved aside earlier; replacing a readable config adds no further
  // copy.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

TEST_F(ConfigFile, Sha256OfEmptyLargeAndMissingFiles) {
  write_text(dir_ / "empty", "");
  // The hash of no bytes at all: an empty file is valid input, unlike the missing one below.
  EXPECT_EQ(sha256_file(dir_ / "empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // One million 'a', read in several chunks: a published test vector.
  write_text(dir_ / "million", std::string(1000000, 'a'));
  EXPECT_EQ(sha256_file(dir_ / "million"),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  auto missing = sha256_file(dir_ / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
}  // namespace kalvex::app_dirs
