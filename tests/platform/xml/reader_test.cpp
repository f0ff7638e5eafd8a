/*
 * Runs whole documents through the pull reader and compares a compact transcript of its events, or
 * the kind of error it stops with. events_of does the pulling for all tests, so the tables hold
 * only documents and expected transcripts. The last test instead watches the process's standard
 * error while documents fail.
 */
#include "platform/xml/reader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kalvex::xml {
namespace {

// The events of a whole document in a compact form, or "error <kind>: text".
std::string events_of(std::string_view document) {
  // In the transcript "<" opens a start tag, "<<" an empty one, which has no end event of its own,
  // and "@" gives the depth, 0 for the root.
  Reader reader(as_bytes(document));
  std::string out;
  while (true) {
    const auto event = reader.next();
    // Two layers are checked in order: the outer one is empty on an error, the inner one at the
    // end of the document. Events seen before an error stay in the transcript.
    if (!event) {
      out +=
          fmt::format("error {}: {}", static_cast<int>(event.error().kind), display(event.error()));
      return out;
    }
    if (!*event) return out;
    const Event& e = **event;
    switch (e.kind) {
      case EventKind::StartTag:
      case EventKind::EmptyTag:
        out += fmt::format("{}{}", e.kind == EventKind::StartTag ? "<" : "<<", e.name);
        for (const auto& a : e.attributes) out += fmt::format(" {}=[{}]", a.name, a.value);
        out += fmt::format("@{} ", e.depth);
        break;
      case EventKind::EndTag:
        out += fmt::format("</{} ", e.name);
        break;
      case EventKind::Text:
        out += fmt::format("T[{}] ", e.text);
        break;
      case EventKind::CData:
        out += fmt::format("C[{}] ", e.text);
        break;
      case EventKind::Pi:
        out += fmt::format("P[{}|{}] ", e.name, e.text);
        break;
      case EventKind::Comment:
        out += "!- ";
        break;
    }
  }
}

TEST(Reader, DeliversTheEventsOfAWellFormedDocument) {
  struct Case {
    std::string_view document, events;
  };
  // The XML declaration gives no event. Namespace declarations come before the other attributes
  // even when written after them, as in the first row. References join the text around them, while
  // CDATA keeps "&amp;" as written, and a CR LF pair counts as one line end.
  const Case cases[] = {
      {"<?xml version='1.0'?><?pi a b?><a x='1' xmlns:p='u' p:y=\"2\"><b/>t<!--c--></a><?z?>",
       "P[pi|a b] <a xmlns:p=[u] x=[1] p:y=[2]@0 <<b@1 T[t] !- </a P[z|] "},
      {"<a>&lt;&#x41;&amp;<![CDATA[<&amp;]]>z</a>", "<a@0 T[<A&] C[<&amp;] T[z] </a "},
      // Literal white space in a value becomes a space; a character
      // reference to it stays.
      {"<a v='1\t2\n3\r\n4&#9;5&#10;6&#13;'/>", "<<a v=[1 2 3 4\t5\n6\r]@0 "},
      {"\xEF\xBB\xBF<a>\r\nx\ry</a>", "<a@0 T[\nx\ny] </a "},
      {"<a>\xC5\x9F</a>", "<a@0 T[\xC5\x9F] </a "},
  };
  for (const auto& c : cases) EXPECT_EQ(events_of(c.document), c.events) << c.document;
}

TEST(Reader, RefusesWhatIsNotAWellFormedUtf8Document) {
  struct Case {
    std::string_view document;
    ErrorKind kind;
  };
  // The rows with zero bytes state their length, since a plain literal would end at the first
  // zero; 17 characters at two bytes each make 34. "\000" is spelled in full there so that the "1"
  // after it is a character of its own. A default declared by ATTLIST is refused too, and so is a
  // reference inside a namespace URI, even the predefined &amp;.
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
    // The colon ends the number, so a kind cannot match as the beginning of a longer one.
    EXPECT_NE(events.find(fmt::format("error {}:", static_cast<int>(c.kind))), std::string::npos)
        << c.document << " -> " << events;
  }
}

TEST(Reader, AllowsTwoHundredFiftySixLevelsAndNoMore) {
  const auto nested = [](std::size_t levels) {
    std::string document;
    for (std::size_t i = 0; i < levels; ++i) document += "<e>";
    for (std::size_t i = 0; i < levels; ++i) document += "</e>";
    return document;
  };
  // The innermost of 256 elements has depth 255, as depth counts from 0.
  EXPECT_EQ(events_of(nested(256)).find("error"), std::string::npos);
  EXPECT_NE(events_of(nested(257)).find("error 0: more than 256 nested elements"),
            std::string::npos);
}

// Errors belong to the reader: nothing reaches standard error.
TEST(Reader, WritesNothingToStandardError) {
  // Empties the buffer first, so earlier output does not land in the captured file.
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  // Redirecting the descriptor, not the stream, also catches output that a library writes to it
  // directly.
  dup2(fileno(capture), 2);
  const std::string events =
      events_of("<a><b></a>") + events_of("<a x='&e;'/>") + events_of("<a xmlns:p='u'><q:b/></a>");
  // Must come before the descriptor is restored, or buffered output would escape the capture.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fseek(capture, 0, SEEK_END);
  EXPECT_EQ(std::ftell(capture), 0);
  std::fclose(capture);
  // Without a failing document the silence above would prove nothing.
  EXPECT_NE(events.find("error"), std::string::npos);
}

}  // namespace
}  // namespace kalvex::xml
