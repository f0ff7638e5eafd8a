/*
 * Checks both ends of the bulk signing command's JSON: reading the arguments from a request, and
 * writing the summary as text. The argument tests start from one complete request and overlay
 * changes on it, so a test states just the members it cares about. Refused requests are compared
 * by their exact message, and the summary by its exact characters.
 */
#include "app/commands/bulk_sign/bulk_request.hpp"

#include <gtest/gtest.h>

namespace kalvex::commands::bulk {
namespace {

namespace pipeline = kalvex::bulk::pipeline;
using Kind = pipeline::OutputPlacementArg::Kind;

// Starts from a request holding every required member, then applies the changes one by one. The
// marker string "<absent>" erases a member; null could not serve for that, because null is itself
// a value under test.
json::Value request(const json::Value& changes) {
  json::Value value = {{"file_paths", {"/a/x.pdf", "/a/b/y.pdf"}},
                       {"template_id", "t1"},
                       {"role_name", "Müdür"},
                       {"cert_thumbprint", "ab12"},
                       {"pin", "1234"}};
  for (const auto& [key, member] : changes.items()) {
    if (member.is_string() && member == "<absent>") {
      value.erase(key);
    } else {
      value[key] = member;
    }
  }
  return value;
}

TEST(BulkSignArgs, TakeDefaultsAndBothFormsOfTheOverwritePolicy) {
  // Not const, because the reader changes the request it is given, as the check of the pin member
  // below shows.
  json::Value plain = request(json::Value::object());
  const auto args = read_bulk_sign_args(plain);
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(args->file_paths, (std::vector<std::filesystem::path>{"/a/x.pdf", "/a/b/y.pdf"}));
  EXPECT_EQ(args->output_placement.kind, Kind::NestedFolder);
  EXPECT_EQ(args->overwrite_policy, pipeline::OverwritePolicy::Suffix);
  EXPECT_EQ(args->level, std::nullopt);
  EXPECT_EQ(args->timestamp_source, std::nullopt);
  EXPECT_FALSE(args->confirm_final_try);
  EXPECT_EQ(args->pin.view(), "1234");
  // After reading, the PIN is held by the arguments alone and the request's member is an empty
  // string.
  EXPECT_EQ(plain["pin"], "");

  // The policy comes here as an object with the variant as its key, where the refusal cases pass a
  // plain string. An empty folder_name is accepted as long as the member is there, and the unknown
  // member does not make the read fail.
  json::Value full =
      request({{"level", "B-LTA"},
               {"timestamp_source", {{"kind", "direct"}, {"url", "https://t"}}},
               {"output_placement", {{"kind", "mirrored_root"}, {"folder_name", ""}}},
               {"overwrite_policy", {{"skip", nullptr}}},
               {"confirm_revocation_unavailable", true},
               {"unknown", 1}});
  const auto read = read_bulk_sign_args(full);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->level, "B-LTA");
  EXPECT_TRUE(std::holds_alternative<timestamp::DirectTsa>(*read->timestamp_source));
  EXPECT_EQ(read->output_placement.kind, Kind::MirroredRoot);
  EXPECT_EQ(read->overwrite_policy, pipeline::OverwritePolicy::Skip);
  EXPECT_TRUE(read->confirm_revocation_unavailable);
}

TEST(BulkSignArgs, RefuseWhatTheReaderCannotTakeNamingTheMember) {
  // Every case changes a single member of a request that is otherwise complete, so the message can
  // come from that member alone. Null and an empty object differ for output_placement: null has
  // the wrong type, while {} is read as the struct and then lacks `kind`. Variant names are
  // case-sensitive, so "Suffix" is refused.
  const struct {
    json::Value changes;
    std::string_view message;
  } cases[] = {
      {{{"pin", "<absent>"}}, "missing field `pin`"},
      {{{"file_paths", "<absent>"}}, "missing field `file_paths`"},
      {{{"file_paths", {"/a", 3}}}, "invalid type: integer `3`, expected a string"},
      {{{"pin", 1234}}, "invalid type: integer `1234`, expected a string"},
      {{{"output_placement", nullptr}}, "invalid type: null, expected struct OutputPlacementArg"},
      {{{"output_placement", json::Value::object()}}, "missing field `kind`"},
      {{{"output_placement", {{"kind", "mirrored_root"}}}}, "missing field `folder_name`"},
      {{{"output_placement", {{"kind", "elsewhere"}}}},
       "unknown variant `elsewhere`, expected one of `nested_folder`, `mirrored_root`, "
       "`same_folder`"},
      {{{"overwrite_policy", nullptr}}, "invalid type: null, expected enum OverwritePolicy"},
      {{{"overwrite_policy", "Suffix"}},
       "unknown variant `Suffix`, expected one of `suffix`, `overwrite`, `skip`"},
      {{{"confirm_final_try", "yes"}}, "invalid type: string \"yes\", expected a boolean"},
  };
  // The changes are printed with a failure because the cases have no names of their own.
  for (const auto& c : cases) {
    json::Value value = request(c.changes);
    const auto args = read_bulk_sign_args(value);
    ASSERT_FALSE(args) << c.changes.dump();
    EXPECT_EQ(args.error(), c.message) << c.changes.dump();
  }
}

TEST(BulkSignSummary, WritesItsKeysInOrderWithPathsAsText) {
  EXPECT_EQ(
      summary_json({0, 0, 0, "CERT_CONFIRM_REQUIRED_DISABLED", std::nullopt, {}}),
      R"({"ok":0,"failed":0,"skipped":0,"aborted_code":"CERT_CONFIRM_REQUIRED_DISABLED","report_path":null,"error_dirs":[]})");
  // The lone byte 0xFF in the second folder is not valid UTF-8 and has to come out as U+FFFD for
  // the text to be valid JSON.
  EXPECT_EQ(summary_json({2, 1, 0, std::nullopt, "/r/bulk-x.csv", {"/a/hatali", "/a/\xff/hatali"}}),
            "{\"ok\":2,\"failed\":1,\"skipped\":0,\"aborted_code\":null,\"report_path\":\"/r/"
            "bulk-x.csv\",\"error_dirs\":[\"/a/hatali\",\"/a/\uFFFD/hatali\"]}");
}

}  // namespace
}  // namespace kalvex::commands::bulk
