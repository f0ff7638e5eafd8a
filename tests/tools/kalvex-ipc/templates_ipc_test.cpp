// Templates as a new user meets them through the real dispatcher: a person
// and a template saved, listed and placed, the template exported through the
// save dialog, its checksum recomputed by a canonical writer of its own, and
// the file imported into a second, empty home where the records come out
// equal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "base/file.hpp"
#include "tests/support/run.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tools.hpp"
#include "tests/tools/kalvex-ipc/ipc_calls.hpp"

namespace kalvex::testing {
namespace {

using Json = nlohmann::ordered_json;

using ipc::call;
using ipc::ok;
using ipc::replies;

TEST(KalvexIpcTemplates, AnExportedTemplateImportsIntoAnEmptyHomeUnchanged) {
  TempDir first("ipc-templates-a");
  TempDir second("ipc-templates-b");
  const std::filesystem::path bundle_file = first / "Satin-Alma.kalvex-template.json";
  // The answer file must exist before the run that exports. One line is enough, as the export is
  // the one call here that takes its path from a dialog.
  ASSERT_TRUE(file::write_all(first / "dialog-answers", as_bytes(bundle_file.string() + "\n")));

  // The first line takes its value from the certificate yet carries a custom_value as well, which
  // the stored copy is later expected to lack. The second is the e-mail line that the import
  // drops.
  const Json appearance = Json::parse(
      R"({"title":"İmza","text_lines":[{"key":"name","source":"from-cert","custom_value":"Ayşe",)"
      R"("enabled":true},{"key":"eposta","source":"custom","custom_value":"a@b.c","enabled":true}],)"
      R"("layout":"image-left","image_ratio":40,"border":true})");
  const Json person = {
      {"role_id", "mudur"}, {"role_name", "Satın Alma Müdürü"}, {"appearance", appearance}};
  // person_ref repeats the role_id of the person above; that link is how the person travels in the
  // bundle and is counted at the import.
  Json slot = {{"slot_id", "s1"},
               {"role_name", "Satın Alma Müdürü"},
               {"person_ref", "mudur"},
               {"page", 0},
               {"rect_fraction", {{"x", 0.55}, {"y", 0.8}, {"w", 0.35}, {"h", 0.1}}},
               {"appearance", appearance}};
  // The empty id asks for a new one. future_key holds a number that writers may spell differently,
  // such as 1e-06 or 0.000001, which puts the two checksum writers to the test.
  const Json record = {{"id", ""},
                       {"name", "Satın Alma Onayı"},
                       {"pages", Json::array({{{"page", 0}, {"w", 595.276}, {"h", 841.89}}})},
                       {"slots", Json::array({slot})},
                       {"future_key", {{"kept", 1e-6}}}};

  auto saved = replies(first, {call("person_save", {{"person", person}}),
                               call("template_save", {{"template", record}})});
  ASSERT_EQ(saved.size(), 2u);
  const std::string id = ok(saved[1])["id"];
  ASSERT_EQ(id.size(), 26u);

  // This needs a second run because the id is known only from the first one's reply; the records
  // are found again through the shared home.
  const auto used =
      replies(first, {call("template_list"), call("person_list"),
                      call("template_resolve_placement", {{"templateId", id},
                                                          {"roleName", "Satın Alma Müdürü"},
                                                          {"signerSubjectDn", "CN=Ayşe Yılmaz"},
                                                          {"signerIssuerDn", "CN=Test ESHS"}}),
                      call("template_export_to_path", {{"templateId", id}}),
                      call("template_get", {{"id", id}}), call("person_get", {{"id", "mudur"}})});
  ASSERT_EQ(used.size(), 6u);
  EXPECT_EQ(ok(used[0]).size(), 1u);
  EXPECT_EQ(ok(used[1])[0]["role_id"], "mudur");
  // The stored copy holds no certificate value.
  EXPECT_FALSE(ok(used[1])[0]["appearance"]["text_lines"][0].contains("custom_value"));
  EXPECT_EQ(ok(used[2])["resolved"]["heading"], nullptr);
  // The width comes from the template's own stored page entry, since no PDF is involved in this
  // call.
  EXPECT_EQ(ok(used[2])["page_geom"]["wm"], 595.276);
  EXPECT_EQ(ok(used[3]), bundle_file.string());

  const auto checked =
      run(python3(),
          {KALVEX_SOURCE_DIR "/tests/fixtures/templates/bundle_checksum.py", bundle_file.string()});
  ASSERT_TRUE(checked) << checked.error();
  std::istringstream sums(checked->out);
  std::string recomputed, stored;
  sums >> recomputed >> stored;
  EXPECT_EQ(recomputed, stored) << checked->err;
  // Had the script printed nothing, both strings would be empty and equal, so this prefix check is
  // what proves that a checksum was computed.
  EXPECT_TRUE(recomputed.starts_with("sha256:"));

  const auto text = file::read_all(bundle_file);
  ASSERT_TRUE(text);
  const std::string bundle_json(as_text(*text));
  // The order matters: the inspection sees an empty home, the refused "merge" must leave it so,
  // and the reads follow the real import.
  const auto imported =
      replies(second, {call("template_import_inspect", {{"bundleJson", bundle_json}}),
                       call("template_import_bundle", {{"bundleJson", bundle_json},
                                                       {"resolution", "merge"},
                                                       {"allowChecksumMismatch", false}}),
                       // The choice in its one-key object form.
                       call("template_import_bundle", {{"bundleJson", bundle_json},
                                                       {"resolution", {{"copy-safe", nullptr}}},
                                                       {"allowChecksumMismatch", false}}),
                       call("template_get", {{"id", id}}), call("person_get", {{"id", "mudur"}})});
  ASSERT_EQ(imported.size(), 5u);
  EXPECT_EQ(ok(imported[0])["template_collision"], nullptr);
  EXPECT_EQ(ok(imported[0])["blocking"], false);
  EXPECT_EQ(imported[1]["err"],
            "invalid args `resolution` for command `template_import_bundle`: unknown variant "
            "`merge`, expected one of `copy-safe`, `overwrite`, `skip`");
  // "imported-new" and one added person also show that the refused call before it stored nothing.
  EXPECT_EQ(ok(imported[2])["template_decision"], "imported-new");
  EXPECT_EQ(ok(imported[2])["persons_added"], 1);
  // The e-mail line is stripped on import, so only the template and the
  // person without it compare equal.
  Json expected_template = ok(used[4]);
  Json expected_person = ok(used[5]);
  expected_template["slots"][0]["appearance"]["text_lines"].erase(1);
  expected_person["appearance"]["text_lines"].erase(1);
  // The expected values are the first home's stored records, not the inputs, because saving
  // assigns the id and drops the certificate value. Comparing ordered_json objects takes key order
  // into account too.
  EXPECT_EQ(ok(imported[3]), expected_template);
  EXPECT_EQ(ok(imported[4]), expected_person);
}

}  // namespace
}  // namespace kalvex::testing
