#include "platform/pdf/document.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "tests/support/fixtures.hpp"
#include "tests/support/inflating_stream.hpp"
#include "tests/support/pdf_builder.hpp"

namespace kalvex::pdf {
namespace {

Document parse_file(const std::string& name) {
  const Bytes bytes = testing::read_file(testing::pdf_fixtures() / name);
  auto doc = Document::parse(bytes);
  EXPECT_TRUE(doc) << name << ": " << (doc ? "" : doc.error().text);
  return std::move(*doc);
}

TEST(PdfDocument, ReadsTrailerPagesAndObjectsOfClassicAndStreamCrossReferences) {
  for (const char* name : {"rotated.pdf", "xref-stream.pdf"}) {
    const Document doc = parse_file(name);
    const Ref* root = doc.trailer().find("Root")->get<Ref>();
    ASSERT_NE(root, nullptr) << name;
    auto pages = doc.pages();
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 4u) << name;
    auto page = doc.object((*pages)[1]);
    ASSERT_TRUE(page);
    const Dict* dict = page->dict();
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(*dict->find("Rotate")->get<std::int64_t>(), 90) << name;
    EXPECT_EQ(dict->find("Type")->get<Name>()->bytes, "Page");
    // References inside an object stay references.
    EXPECT_NE(dict->find("Parent")->get<Ref>(), nullptr);
    EXPECT_FALSE(doc.is_encrypted());
    EXPECT_GE(doc.highest_object_number(), 8u);
  }
}

TEST(PdfDocument, KeepsGenerationsAndDecodesHexStrings) {
  const Document doc = parse_file("form.pdf");
  auto pages = doc.pages();
  ASSERT_TRUE(pages);
  EXPECT_EQ((*pages)[0].generation, 1);
  auto field = doc.object(Ref{8, 0});
  ASSERT_TRUE(field);
  const Dict& dict = *field->dict();
  EXPECT_EQ(dict.find("T")->get<String>()->bytes, "Kalvex_Signature_4");
  EXPECT_EQ(dict.find("P")->get<Ref>()->generation, 1);
}

TEST(PdfDocument, FlagsEncryptionAndRefusesNonPdf) {
  EXPECT_TRUE(parse_file("encrypted.pdf").is_encrypted());
  const Bytes garbage = to_bytes("this is not a PDF at all");
  auto doc = Document::parse(garbage);
  ASSERT_FALSE(doc);
  EXPECT_FALSE(doc.error().text.empty());
}

TEST(PdfDocument, ResolveFollowsReferencesAndGivesNothingUsableForMissingObjects) {
  const std::string pdf =
      testing::build_pdf({"<</Type/Catalog/Pages 2 0 R>>",
                          "<</Type/Pages/Kids[]/Count 0/MediaBox 3 0 R>>", "[0 0 612 792.5]"});
  auto doc = Document::parse(as_bytes(pdf));
  ASSERT_TRUE(doc) << doc.error().text;
  const Value pages = doc->resolve(Value{Ref{2, 0}});
  ASSERT_NE(pages.dict(), nullptr);
  const Value box = doc->resolve(*pages.dict()->find("MediaBox"));
  ASSERT_NE(box.get<Array>(), nullptr);
  double top = 0;
  EXPECT_TRUE((*box.get<Array>())[3].number(top));
  EXPECT_FLOAT_EQ(top, 792.5f);
  const Value missing = doc->resolve(Value{Ref{9, 0}});
  EXPECT_EQ(missing.dict(), nullptr);
  EXPECT_EQ(missing.get<Array>(), nullptr);
}

std::string stream(std::string_view dict, std::string_view data) {
  return "<<" + std::string(dict) + "/Length " + std::to_string(data.size()) + ">>\nstream\n" +
         std::string(data) + "\nendstream";
}

TEST(PdfDocument, StreamDataDecodesWhatItCanAndStopsAtTheCallersLimit) {
  const std::string hello = "hello hello hello hello";
  const Bytes deflated = testing::zlib_of_zeros(1);
  const std::string pdf = testing::build_pdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[]/Count 0>>",
      stream("/Filter/ASCIIHexDecode", "68656c6c6f>"),
      stream("/Filter/Foo", hello),
      stream("/Filter/FlateDecode", "not a zlib stream"),
      stream("/Filter/FlateDecode", as_text(deflated)),
  });
  auto doc = Document::parse(as_bytes(pdf));
  ASSERT_TRUE(doc) << doc.error().text;
  struct Case {
    std::string name;
    std::uint32_t object;
    std::size_t max_size;
    std::variant<std::string, ErrorKind> expected;
  };
  const std::size_t mebibyte = std::size_t{1} << 20;
  const Case cases[] = {
      {"decoded", 3, 5, "hello"},
      {"an unknown filter gives the data as stored", 4, 100, hello},
      {"so does data the filter cannot decode", 5, 100, "not a zlib stream"},
      {"deflated, up to the limit", 6, mebibyte, std::string(mebibyte, '\0')},
      {"decoded past the limit", 6, mebibyte - 1, ErrorKind::TooLarge},
      {"stored past the limit", 4, hello.size() - 1, ErrorKind::TooLarge},
      {"not a stream", 2, 100, ErrorKind::Stream},
  };
  for (const Case& c : cases) {
    const auto data = doc->stream_data(Ref{c.object, 0}, c.max_size);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      ASSERT_TRUE(data) << c.name << ": " << data.error().text;
      EXPECT_EQ(as_text(*data), *text) << c.name;
    } else {
      ASSERT_FALSE(data) << c.name;
      EXPECT_EQ(data.error().kind, std::get<ErrorKind>(c.expected)) << c.name;
    }
  }
  EXPECT_EQ(doc->stream_data(Ref{3, 0}, 4).error().text, "stream 3 0 R holds more than 4 bytes");
}

// A megabyte of input that inflates to a gibibyte is refused after the first
// 16 MiB, not decoded whole.
TEST(PdfDocument, StreamDataRefusesAnInflatingStreamAtTheLimit) {
  const Bytes deflated = testing::zlib_of_zeros(1024);
  const std::string pdf =
      testing::build_pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>",
                          stream("/Filter/FlateDecode", as_text(deflated))});
  auto doc = Document::parse_borrowed(as_bytes(pdf));
  ASSERT_TRUE(doc) << doc.error().text;
  const auto data = doc->stream_data(Ref{3, 0}, std::size_t{16} << 20);
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().kind, ErrorKind::TooLarge);
}

}  // namespace
}  // namespace kalvex::pdf
