/*
 * Checks the commands that link a template id to a document, both through their replies and
 * through the JSON file that stores the links. The tests set, get and forget links, then compare
 * the stored text. Others put a file in place first, to see which older or damaged contents are
 * read, and which are moved to a ".bad-" file when a change has to replace them.
 */
#include "app/commands/templates/doc_link.hpp"

#include "tests/app/commands/templates/command_fixture.hpp"
#include "tests/support/captured_log.hpp"

namespace kalvex::commands::doc_link {
namespace {

using templates::CommandTest;
namespace fs = std::filesystem;

class DocLinks : public CommandTest {
 protected:
  fs::path file() const { return data() / "template-documents.json"; }
  std::vector<fs::path> set_aside() const {
    std::vector<fs::path> found;
    // Iterating over a directory that doesn't exist would throw.
    if (!fs::exists(data())) return found;
    for (const auto& entry : fs::directory_iterator(data())) {
      if (entry.path().filename().string().starts_with("template-documents.json.bad-")) {
        found.push_back(entry.path());
      }
    }
    return found;
  }
};

TEST_F(DocLinks, ALinkIsAnsweredWithWhetherItsDocumentExistsNow) {
  const fs::path document = dir_ / "belge.pdf";
  write_text(document, "%PDF");
  EXPECT_EQ(*template_doc_link_get("t1"), "null");
  EXPECT_EQ(*template_doc_link_set("t1", document.string(), "ab12"), "null");
  json::Value view = ok(template_doc_link_get("t1"));
  EXPECT_EQ(view["path"], document.string());
  EXPECT_EQ(view["sha256"], "ab12");
  EXPECT_TRUE(view["linked_at"].get<std::string>().ends_with("+03:00"));
  EXPECT_EQ(view["exists"], true);
  // The link itself stays as it was; "exists" turns false because it is worked out again on each
  // get.
  fs::remove(document);
  EXPECT_EQ(ok(template_doc_link_get("t1"))["exists"], false);
  // Compares the raw reply, since a lookup in the parsed value wouldn't show that "path" comes
  // first.
  EXPECT_TRUE(template_doc_link_get("t1")->starts_with(R"({"path":)"));
}

TEST_F(DocLinks, TheFileHoldsTheLinksByIdInByteOrderWithoutAnAbsentSha) {
  ASSERT_TRUE(template_doc_link_set("b", "/x/b.pdf", std::nullopt));
  ASSERT_TRUE(template_doc_link_set(" a", "/x/a.pdf", "ff"));
  const std::string text = read_text(file());
  // Set in the other order, but a space (0x20) sorts before "b" (0x62).
  EXPECT_LT(text.find("\" a\""), text.find("\"b\""));
  EXPECT_EQ(text.find("\"sha256\": null"), std::string::npos);
  EXPECT_NE(text.find("\"sha256\": \"ff\""), std::string::npos);
  EXPECT_EQ(ok(template_doc_link_get("b"))["sha256"], nullptr);
  EXPECT_EQ(*template_doc_link_get("a"), "null");  // the id is kept as sent
}

TEST_F(DocLinks, BlankTextsRefuseOrRemoveAndForgetWritesOnlyAChange) {
  EXPECT_EQ(template_doc_link_set("  \t", "/x.pdf", std::nullopt).error(),
            "Şablon kimliği boş olamaz");
  EXPECT_FALSE(fs::exists(file()));
  // Forgetting an unknown id succeeds without creating the file.
  EXPECT_TRUE(template_doc_link_forget("t1"));
  EXPECT_FALSE(fs::exists(file()));
  // A blank path takes the link away. Unlike a forget, it writes the file even when there was no
  // link, hence the "{}".
  ASSERT_TRUE(template_doc_link_set("t1", " ", std::nullopt));
  EXPECT_EQ(read_text(file()), "{}");
  ASSERT_TRUE(template_doc_link_set("t1", "/x.pdf", std::nullopt));
  // A no-break space counts as blank too, so a check for ASCII spaces alone would fail here.
  ASSERT_TRUE(template_doc_link_set("t1", "\u00a0", std::nullopt));
  EXPECT_EQ(read_text(file()), "{}");
}

TEST_F(DocLinks, ReadsTheArrayFormAndKeepsNoUnknownLinkKeys) {
  // In the array form the third element is the link time: "b" gives "2025", while "a", with one
  // element, gives an empty text. Of two entries with the same id, the last one wins.
  write_text(
      file(),
      R"({"a":["/a.pdf"],"b":["/b.pdf",null,"2025"],"c":{"path":"/c.pdf","x":1},"c":{"path":"/c2.pdf"}})");
  EXPECT_EQ(ok(template_doc_link_get("a"))["linked_at"], "");
  EXPECT_EQ(ok(template_doc_link_get("b"))["linked_at"], "2025");
  EXPECT_EQ(ok(template_doc_link_get("c"))["path"], "/c2.pdf");
  ASSERT_TRUE(template_doc_link_forget("a"));
  EXPECT_EQ(read_text(file()).find("\"x\""), std::string::npos);
  // Neither the array form nor a repeated id makes the file count as unreadable.
  EXPECT_TRUE(set_aside().empty());
}

TEST_F(DocLinks, AnUnreadableFileIsSetAsideBeforeAChangeReplacesIt) {
  const struct {
    // In turn: a top level that isn't an object, a key repeated inside one link, text that is cut
    // off, and a byte that isn't valid UTF-8.
    std::string_view content;
  } cases[] = {{"[1,2]"},
               {R"({"a":{"path":"/a","path":"/b"}})"},
               {"{\"a\":"},
               {"{\"a\":{\"path\":\"\xff\"}}"}};
  for (const auto& c : cases) {
    // Clears the file set aside by the previous case, so that exactly one is expected below.
    fs::remove_all(data());
    write_text(file(), c.content);
    EXPECT_EQ(*template_doc_link_get("a"), "null");
    EXPECT_TRUE(template_doc_link_forget("a"));
    EXPECT_EQ(read_text(file()), c.content);  // a forget without a link changes nothing

    testing::CapturedLog log(log::Level::Warn);
    ASSERT_TRUE(template_doc_link_set("t1", "/new.pdf", std::nullopt));
    const auto aside = set_aside();
    ASSERT_EQ(aside.size(), 1u) << c.content;
    EXPECT_EQ(read_text(aside[0]), c.content);
    EXPECT_EQ(ok(template_doc_link_get("t1"))["path"], "/new.pdf");
    EXPECT_EQ(log.messages(log::Level::Warn, "set aside").size(), 1u);
  }
}

TEST_F(DocLinks, AFailedWriteIsReportedAndTheOldContentStays) {
  // A regular file where the data directory belongs makes it impossible to write anything beneath
  // it.
  write_text(data(), "not a directory");
  const auto set = template_doc_link_set("t1", "/x.pdf", std::nullopt);
  ASSERT_FALSE(set);
  EXPECT_TRUE(set.error().starts_with("Belge bağlantısı kaydedilemedi: ")) << set.error();
  EXPECT_EQ(read_text(data()), "not a directory");
}

}  // namespace
}  // namespace kalvex::commands::doc_link
