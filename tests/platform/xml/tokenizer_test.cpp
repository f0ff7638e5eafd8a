/*
 * Runs whole documents through the push tokenizer, which calls a handler for each event, and
 * compares the transcript that handler writes. Recorder turns the calls into text and keeps the
 * nesting depth itself, as the calls carry none; events_of adds the error, if there is one, after
 * the events already delivered. The tables cover accepted and refused documents, and the other
 * tests the nesting limit, the size limit and silence on standard error.
 */
#include "platform/xml/tokenizer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kalvex::xml {
namespace {

// The events of a whole document in a compact form, then "error <kind>: text"
// when it fails.
class Recorder final : public Handler {
 public:
  // Namespace declarations arrive apart from the attributes and are printed first, so the
  // transcript does not show where they stood in the tag. The depth is printed before it is
  // raised, giving 0 for the root.
  void start_tag(QName name, std::span<const NamespaceDeclaration> namespaces,
                 std::span<const Attribute> attributes) override {
    out += fmt::format("<{}", qualified(name));
    for (const auto& n : namespaces) {
      out += fmt::format(" xmlns{}{}=[{}]", n.prefix.empty() ? "" : ":", n.prefix, n.uri);
    }
    for (const auto& a : attributes) out += fmt::format(" {}=[{}]", qualified(a.name), a.value);
    out += fmt::format("@{} ", depth++);
  }
  // No name is passed, so the depth, lowered first, is what matches an end to its start: "<b@1" is
  // closed by "</1". An empty element gives both calls.
  void end_tag() override { out += fmt::format("</{} ", --depth); }
  void text(std::string_view content) override { out += fmt::format("T[{}] ", content); }
  void cdata(std::string_view content) override { out += fmt::format("C[{}] ", content); }
  void processing_instruction(std::string_view target, std::string_view data) override {
    out += fmt::format("P[{}|{}] ", target, data);
  }

  std::string out;

 private:
  // An empty prefix drops the colon, so "<:b/>" is recorded as "<b". Only the first colon splits a
  // name: "p:c:d" has the prefix "p" and the local part "c:d".
  static std::string qualified(QName name) {
    return name.prefix.empty() ? std::string(name.local)
                               : fmt::format("{}:{}", name.prefix, name.local);
  }
  std::size_t depth = 0;
};

std::string events_of(std::string_view document) {
  Recorder recorder;
  // The handler has already received what came before a fault, so a refused document can still
  // leave events in the transcript.
  const auto read = tokenize(as_bytes(document), recorder);
  if (!read) {
    recorder.out +=
        fmt::format("error {}: {}", static_cast<int>(read.error().kind), display(read.error()));
  }
  return recorder.out;
}

TEST(Tokenizer, DeliversTheEventsOfAWellFormedDocument) {
  struct Case {
    std::string_view document, events;
  };
  // A character made by a reference is not read again: "&#38;#38;" gives "&#38;", not a single
  // "&". The comment in the first row leaves no trace, as Recorder has no output for it.
  const Case cases[] = {
      {"<?xml version='1.0'?><?pi a b?><a x='1' xmlns:p='u' p:y=\"2\"><b/>t<!--c--></a><?z?>",
       "P[pi|a b] <a xmlns:p=[u] x=[1] p:y=[2]@0 <b@1 </1 T[t] </0 P[z|] "},
      {"<a>&lt;&#x41;&amp;<![CDATA[<&amp;]]>z</a>", "<a@0 T[<A&] C[<&amp;] T[z] </0 "},
      // A comment or processing instruction ends a text; adjacent CDATA
      // sections are one.
      {"<a>x<!--c-->y<?p?>z<![CDATA[1]]><![CDATA[2]]></a>", "<a@0 T[x] T[y] P[p|] T[z] C[12] </0 "},
      // Literal white space in a value becomes a space; a character
      // reference to it stays.
      {"<a v='1\t2\n3\r\n4&#9;5&#10;6&#13;'/>", "<a v=[1 2 3 4\t5\n6\r]@0 </0 "},
      {"<a v='&amp;&#38;#38;&lt;'/>", "<a v=[&&#38;<]@0 </0 "},
      {"\xEF\xBB\xBF<a>\r\nx\ry</a>", "<a@0 T[\nx\ny] </0 "},
      {"<a>\xC5\x9F</a>", "<a@0 T[\xC5\x9F] </0 "},
      // Names as written, split at their first colon.
      {"<a xmlns='' xmlns:p='u'><:b/><p:c:d q:e='1'/></a>",
       "<a xmlns=[] xmlns:p=[u]@0 <b@1 </1 <p:c:d q:e=[1]@1 </1 </0 "},
  };
  for (const auto& c : cases) EXPECT_EQ(events_of(c.document), c.events) << c.document;
}

TEST(Tokenizer, RefusesWhatIsNotAWellFormedUtf8Document) {
  struct Case {
    std::string_view document;
    ErrorKind kind;
  };
  // Explicit lengths keep the zero bytes in the wide encodings: four characters at four bytes each
  // make 16. For entities the kind tells where the reference stood, in text or in an attribute,
  // whether or not the document declares the name. In a namespace URI even &amp; is refused.
  const Case cases[] = {
      {"<a><b></a>", ErrorKind::Malformed},
      {"<a>", ErrorKind::Malformed},
      {"<a/>x", ErrorKind::Malformed},
      {"<a/><b/>", ErrorKind::Malformed},
      {"<a x='1' x='2'/>", ErrorKind::Malformed},
      {"<a>\xE9</a>", ErrorKind::Malformed},
      {"<?xml version='1.0' encoding='ISO-8859-9'?><a>\xE9</a>", ErrorKind::Malformed},
      {std::string_view("\xFF\xFE<\0a\0/\0>\0", 10), ErrorKind::Malformed},
      {std::string_view("<\0?\0x\0m\0l\0 \0v\0=\0'\0001\0'\0?\0>\0<\0a\0/\0>\0", 34),
       ErrorKind::Malformed},
      {std::string_view("\0\0\0<\0\0\0a\0\0\0/\0\0\0>", 16), ErrorKind::Malformed},
      {"<a>&unknown;</a>", ErrorKind::EntityInText},
      {"<a v='&unknown;'/>", ErrorKind::EntityInAttribute},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", ErrorKind::EntityInText},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a v='1&e;'/>", ErrorKind::EntityInAttribute},
      {"<!DOCTYPE a SYSTEM 'a.dtd'><a v='1&e;2'/>", ErrorKind::EntityInAttribute},
      {"<!DOCTYPE a SYSTEM 'a.dtd'><a>&e;</a>", ErrorKind::EntityInText},
      {"<!DOCTYPE a [<!ATTLIST a v CDATA 'x'>]><a/>", ErrorKind::Malformed},
      {"<a xmlns:p='x&amp;y'/>", ErrorKind::EntityInAttribute},
  };
  for (const auto& c : cases) {
    const std::string events = events_of(c.document);
    EXPECT_NE(events.find(fmt::format("error {}:", static_cast<int>(c.kind))), std::string::npos)
        << c.document << " -> " << events;
  }
}

TEST(Tokenizer, AllowsTwoHundredFiftySixLevelsAndNoMore) {
  // Gives one chain of elements, each the only child of the one before, so the count of levels is
  // also the greatest depth reached.
  const auto nested = [](std::size_t levels) {
    std::string document;
    for (std::size_t i = 0; i < levels; ++i) document += "<e>";
    for (std::size_t i = 0; i < levels; ++i) document += "</e>";
    return document;
  };
  EXPECT_EQ(events_of(nested(256)).find("error"), std::string::npos);
  EXPECT_NE(events_of(nested(257)).find("error 0: more than 256 nested elements"),
            std::string::npos);
}

// A document that could declare entities keeps the library's size limits,
// its texts included; one that cannot is read whatever its size.
TEST(Tokenizer, LimitsTheTextsOfADocumentThatDeclaresEntities) {
  struct Case {
    std::string_view prolog;
    std::size_t length;
    bool refused;
  };
  // The entity is declared but never used; the declaration alone brings the limit.
  constexpr std::string_view kEntity = "<!DOCTYPE a [<!ENTITY e 'x'>]>";
  // The limit is inclusive: ten million characters pass and one more is refused, while the same
  // length without a DOCTYPE passes.
  const Case cases[] = {
      {kEntity, 10'000'000, false},
      {kEntity, 10'000'001, true},
      {"", 10'000'001, false},
  };
  for (const auto& c : cases) {
    const std::string document = fmt::format("{}<a>{}</a>", c.prolog, std::string(c.length, 'A'));
    const std::string events = events_of(document);
    // The transcript repeats the whole text, millions of characters long, so a failure prints only
    // its tail, where an error would stand.
    EXPECT_EQ(events.find("error 0:") != std::string::npos, c.refused)
        << c.prolog << " " << c.length << " -> " << events.substr(events.size() - 60);
  }
}

// Errors belong to the reader: nothing reaches standard error.
TEST(Tokenizer, WritesNothingToStandardError) {
  // Anything still buffered must go to the real standard error before the switch.
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  // Acts below the C stream, so direct writes to descriptor 2 are captured as well.
  dup2(fileno(capture), 2);
  // A mismatched tag, an undeclared entity and an undeclared prefix.
  const std::string events =
      events_of("<a><b></a>") + events_of("<a x='&e;'/>") + events_of("<a xmlns:p='u'><q:b/></a>");
  // Pushes buffered output into the file while descriptor 2 still points there.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fseek(capture, 0, SEEK_END);
  // The position at the end of the file is its size, so 0 means nothing was written.
  EXPECT_EQ(std::ftell(capture), 0);
  std::fclose(capture);
  EXPECT_NE(events.find("error"), std::string::npos);
}

}  // namespace
}  // namespace kalvex::xml
