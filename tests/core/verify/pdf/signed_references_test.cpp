#include "core/verify/pdf/signed_references.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kalvex::verify::pdf {
namespace {

namespace doc = kalvex::pdf;

// A signed revision of a catalog and object 4, then text the whole file
// adds after the revision's end. Object 4 starts as `head` in the revision
// and is completed by `rest` after it, so with a `rest` it cannot be read
// from the revision alone.
struct File {
  std::string bytes;
  std::size_t signed_end = 0;
};

File file_with(const std::string& head, const std::string& rest) {
  File file;
  std::string& out = file.bytes;
  out = "%PDF-1.7\n";
  const std::size_t catalog = out.size();
  out += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const std::size_t object = out.size();
  out += "4 0 obj\n" + head;
  if (rest.empty()) out += "\nendobj\n";
  const std::size_t xref = out.size();
  char table[160];
  std::snprintf(table, sizeof table,
                "xref\n0 2\n0000000000 65535 f \n%010zu 00000 n \n4 1\n%010zu 00000 n \n", catalog,
                object);
  out += table;
  out += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  file.signed_end = out.size();
  out += rest;
  return file;
}

TEST(RefersToAny, ReadsTheWholeFilesObjectOnlyWhereTheRevisionHoldsAllOfIt) {
  struct Case {
    const char* name;
    std::string head, rest;
    bool refers;
  };
  const Case cases[] = {
      {"a reference", "<< /XObject 9 0 R >>", "", true},
      {"no reference", "<< /Count 1 >>", "", false},
      {"a stream's reference", "<< /Length 1 /Res 9 0 R >>\nstream\nx\nendstream", "", true},
      // The whole file reads a string that closes after the revision, then
      // a reference; the revision reads the string to its end and no more.
      {"an object that ends after the revision", "<< /Note (", ") /R 9 0 R >>\nendobj\n", false},
  };
  for (const Case& c : cases) {
    const File file = file_with(c.head, c.rest);
    const ByteView bytes = as_bytes(file.bytes);
    auto whole = doc::Document::parse_borrowed(bytes, doc::ObjectRepair::Refused);
    auto revision =
        doc::Document::parse_borrowed(bytes.first(file.signed_end), doc::ObjectRepair::Refused);
    ASSERT_TRUE(whole && revision) << c.name;
    WholeReferences references(*whole);
    EXPECT_EQ(refers_to_any(*revision, file.signed_end, {9}, references), c.refers) << c.name;
    EXPECT_FALSE(refers_to_any(*revision, file.signed_end, {}, references)) << c.name;
  }
}

}  // namespace
}  // namespace kalvex::verify::pdf
