/*
 * Checks what the parser keeps of a document, what it refuses and under which error prefix, and
 * that hostile input costs neither time nor network traffic. Canonicalisation needs text, CDATA,
 * declarations and processing instructions preserved as read, so the first tests inspect the tree
 * node by node. The later ones mostly go through error_of, which reduces a parse to one string.
 * The last test covers ancestors_of, which supplies the path from the root down to an element.
 */
#include "core/verify/c14n/parse.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/http_sink.hpp"

namespace kalvex::verify::c14n {
namespace {

ParseResult<Document> parse_text(std::string_view text) { return parse(as_bytes(text)); }

// Returns the word "parsed" on success, which cannot be mistaken for an error in these tests
// because the expected errors start with a prefix such as "XML parse: ".
std::string error_of(std::string_view text) {
  const auto parsed = parse_text(text);
  return parsed ? "parsed" : display(parsed.error());
}

// Both at and std::get throw on a wrong index or node kind, so a tree of another shape fails the
// test instead of reading a wrong node.
const Text& text_at(const Element& element, std::size_t index) {
  return std::get<Text>(element.children.at(index));
}

TEST(Parse, KeepsTextCdataAndReferencesAsRead) {
  // In the last run of text, CR LF and the lone CR each become LF, while the CR written as &#13;
  // survives, giving "z\ny\n\rA". The CDATA section stays a child of its own and its &amp; is not
  // decoded.
  const auto parsed = parse_text("<a>x<![CDATA[<&amp;]]>z\r\ny\r&#13;&#x41;</a>");
  ASSERT_TRUE(parsed) << display(parsed.error());
  const Element& a = *parsed->root;
  ASSERT_EQ(a.children.size(), 3u);
  EXPECT_EQ(text_at(a, 0).content, "x");
  EXPECT_EQ(text_at(a, 1).content, "<&amp;");
  EXPECT_EQ(text_at(a, 2).content, "z\ny\n\rA");
  EXPECT_EQ(a.text(), "x<&amp;z\ny\n\rA");
}

TEST(Parse, SplitsNamesAndKeepsDeclarationsApartFromAttributes) {
  const auto parsed = parse_text(
      "<p:a xmlns='' xmlns:p='urn:p' xml:lang='tr' p:Id='1' v='a\tb\nc&#9;d'>"
      "<ds:KeyInfo xmlns:ds='urn:ds'/><?target some data?></p:a>");
  ASSERT_TRUE(parsed) << display(parsed.error());
  const Element& a = *parsed->root;
  EXPECT_EQ(a.prefix, "p");
  EXPECT_EQ(a.local, "a");
  ASSERT_EQ(a.namespaces.size(), 2u);
  EXPECT_EQ(a.namespaces[0].prefix, "");
  EXPECT_EQ(a.namespaces[0].uri, "");
  EXPECT_EQ(a.namespaces[1].prefix, "p");
  ASSERT_EQ(a.attributes.size(), 3u);
  EXPECT_EQ(a.attributes[0].prefix, "xml");
  EXPECT_EQ(a.attributes[0].local, "lang");
  // Found by local name alone, although the document writes p:Id.
  EXPECT_EQ(a.attr("Id"), "1");
  EXPECT_EQ(a.attr("v"), "a b c\td");  // literal white space normalised, a reference kept
  ASSERT_NE(a.child("KeyInfo"), nullptr);
  EXPECT_EQ(a.child("KeyInfo")->prefix, "ds");
  const auto& pi = std::get<Pi>(a.children.at(1));
  EXPECT_EQ(pi.target, "target");
  EXPECT_EQ(pi.data, "some data");
}

TEST(Parse, KeepsProcessingInstructionsBesideTheRoot) {
  const auto parsed = parse_text("<?xml version='1.0'?><?a x?><!--c--><?b?><r/><?c y?>");
  ASSERT_TRUE(parsed) << display(parsed.error());
  // Two and not three or four: the XML declaration is no processing instruction, and the comment
  // is dropped.
  ASSERT_EQ(parsed->before_root.size(), 2u);
  EXPECT_EQ(parsed->before_root[0].target, "a");
  EXPECT_EQ(parsed->before_root[1].target, "b");
  ASSERT_EQ(parsed->after_root.size(), 1u);
  EXPECT_EQ(parsed->after_root[0].data, "y");
}

TEST(Parse, RefusesWhatIsNotOneWellFormedDocumentWithTheTextOfItsKind) {
  struct Case {
    std::string_view document, error_prefix;
  };
  // An entity that the DTD declares is refused just like an undeclared one. The prefix tells where
  // the reference stood: "text unescape: " in content, "attr value: " in an attribute.
  const Case cases[] = {
      {"<a/><b/>", "XML parse: "},
      {"<a/><b>", "XML parse: "},
      {"<a>signed</a><evil>", "XML parse: "},
      {"<a/>text", "XML parse: "},
      {"<a><b></a>", "XML parse: "},
      {"", "XML parse: "},
      {"<!-- only a comment -->", "XML parse: "},
      {"<a>\xC3</a>", "XML parse: "},
      {"<a>&e;</a>", "text unescape: "},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", "text unescape: "},
      {"<a v='&e;'/>", "attr value: "},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a v='&e;'/>", "attr value: "},
      {"<!DOCTYPE a [<!ATTLIST a xmlns CDATA 'urn:x'>]><a/>", "XML parse: "},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(error_of(c.document).starts_with(c.error_prefix))
        << c.document << " -> " << error_of(c.document);
  }
}

std::string nested(std::size_t levels, std::string_view inner = "") {
  std::string document;
  for (std::size_t i = 0; i < levels; ++i) document += "<e>";
  document += inner;
  for (std::size_t i = 0; i < levels; ++i) document += "</e>";
  return document;
}

// Pins both sides of the depth limit; the root counts as the first level.
TEST(Parse, ReadsTwoHundredFiftySixLevelsAndRefusesTheNext) {
  EXPECT_EQ(error_of(nested(256)), "parsed");
  EXPECT_TRUE(error_of(nested(257)).starts_with("XML parse: more than 256 nested elements"));
}

TEST(Parse, ReadsATwentyMegabyteText) {
  const std::string base64(20 * 1024 * 1024, 'A');
  // The concatenated argument is gone after this statement, so the size check below relies on the
  // Document holding its own text.
  const auto parsed = parse_text("<Object>" + base64 + "</Object>");
  ASSERT_TRUE(parsed) << display(parsed.error());
  EXPECT_EQ(parsed->root->text().size(), base64.size());
}

// Builds entities l0 to l9, each naming the one below it ten times. Expanding &l9; in full would
// give 10^9 copies of "lol", about 3 GB.
std::string laughs(std::string_view body) {
  std::string document = "<!DOCTYPE r [<!ENTITY l0 'lol'>";
  for (int level = 1; level <= 9; ++level) {
    document += "<!ENTITY l" + std::to_string(level) + " '";
    for (int i = 0; i < 10; ++i) document += "&l" + std::to_string(level - 1) + ";";
    document += "'>";
  }
  return document + "]>" + std::string(body);
}

// Nothing is expanded, so the answer comes at once; a guard that expanded
// and then gave up would show here as time and memory.
TEST(Parse, RefusesBillionLaughsWithoutExpandingThem) {
  for (const auto body : {"<r>&l9;</r>", "<r a='&l9;'/>", "<r><s a='x&l9;'/></r>"}) {
    const auto started = std::chrono::steady_clock::now();
    const std::string error = error_of(laughs(body));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_NE(error, "parsed") << body;
    EXPECT_LT(took, std::chrono::seconds(1)) << body << ": " << error;
  }
}

TEST(Parse, FetchesNoExternalEntityOrDocumentType) {
  testing::HttpSink listener;
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x";
  const std::string documents[] = {
      "<!DOCTYPE r [<!ENTITY e SYSTEM '" + url + "'>]><r>&e;</r>",
      "<!DOCTYPE r [<!ENTITY e SYSTEM '" + url + "'>]><r a='&e;'/>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM '" + url + "'>%p;]><r/>",
      "<!DOCTYPE r SYSTEM '" + url + "'><r/>",
      "<!DOCTYPE r PUBLIC '-//x//y' '" + url + "'><r>&e;</r>",
  };
  // The outcome of each parse is ignored on purpose: refusing or accepting are both fine here, as
  // long as nothing connects to the listener.
  for (const auto& document : documents) (void)parse_text(document);
  // Waits 300 ms for a first request, so that one arriving late is still caught, and expects the
  // wait to run out.
  EXPECT_FALSE(listener.wait_for(1, std::chrono::milliseconds(300)));
  EXPECT_EQ(listener.requests().size(), 0u);
}

TEST(AncestorsOf, GivesThePathFromTheRootToTheParent) {
  const auto parsed = parse_text("<a><b/><c><d/></c></a>");
  ASSERT_TRUE(parsed);
  const Element& a = *parsed->root;
  const Element& c = *a.child_elements().at(1);
  const Element& d = *c.child("d");
  EXPECT_EQ(ancestors_of(a, d), (Ancestors{&a, &c}));
  // The root has an empty path, which differs from std::nullopt, the answer when the target does
  // not lie under the given element.
  EXPECT_EQ(ancestors_of(a, a), Ancestors{});
  EXPECT_EQ(ancestors_of(c, a), std::nullopt);
}

}  // namespace
}  // namespace kalvex::verify::c14n
