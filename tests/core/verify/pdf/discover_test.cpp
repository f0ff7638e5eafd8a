#include "core/verify/pdf/discover.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "base/hex.hpp"

namespace kalvex::verify::pdf {
namespace {

constexpr std::string_view kRangeSlot = "0000000000 0000000000 0000000000 0000000000";

// Appends a signature dictionary to `file` whose /ByteRange covers the whole
// result around its /Contents value.
std::string with_signature(std::string file, std::string_view head, std::string_view hex,
                           std::string_view tail = "") {
  file += "\n7 0 obj\n<< " + std::string(head) + " /ByteRange [" + std::string(kRangeSlot) +
          "] /Contents <" + std::string(hex) + "> " + std::string(tail) + ">>\nendobj\n";
  const std::size_t slot = file.rfind(kRangeSlot);
  const std::size_t start = file.rfind("/Contents <") + 10;
  const std::size_t end = file.find('>', start);
  char range[kRangeSlot.size() + 1];
  std::snprintf(range, sizeof range, "%010zu %010zu %010zu %010zu", std::size_t{0}, start, end + 1,
                file.size() - end - 1);
  file.replace(slot, kRangeSlot.size(), range);
  return file;
}

std::string signature(std::string_view head, std::string_view hex = "3003020105",
                      std::string_view tail = "") {
  return with_signature("%PDF-1.7\n", head, hex, tail);
}

constexpr std::string_view kSig = "/Type /Sig /SubFilter /ETSI.CAdES.detached";

struct Expected {
  bool is_doc_timestamp = false;
  Coverage coverage = Coverage::CoversEof;
};

// The entries of a file that read as signatures.
std::vector<SignatureInstance> instances(std::string_view file) {
  return readable_instances(discover_signatures(as_bytes(file)).entries);
}

std::vector<Expected> summary(const std::vector<SignatureInstance>& found) {
  std::vector<Expected> out;
  for (const auto& s : found) out.push_back({s.is_doc_timestamp, s.coverage});
  return out;
}

bool operator==(const Expected& a, const Expected& b) {
  return a.is_doc_timestamp == b.is_doc_timestamp && a.coverage == b.coverage;
}

void PrintTo(const Expected& e, std::ostream* os) {
  *os << "{ts=" << e.is_doc_timestamp << " coverage=" << static_cast<int>(e.coverage) << "}";
}

TEST(DiscoverSignatures, PairsValuesWithRangesAndClassifiesThem) {
  struct Case {
    std::string name;
    std::string file;
    std::vector<Expected> expected;
  };
  const std::string once = signature(kSig);
  const Case cases[] = {
      {"one signature over the whole file", once, {{false, Coverage::CoversEof}}},
      {"document timestamp named before the value",
       signature("/Type /DocTimeStamp /SubFilter /ETSI.RFC3161"),
       {{true, Coverage::CoversEof}}},
      {"document timestamp named after the value",
       signature("/Type /Sig", "3003020105", "/SubFilter /ETSI.RFC3161 "),
       {{true, Coverage::CoversEof}}},
      {"named after a nested dictionary",
       signature("/Type /Sig", "3003020105",
                 "/Prop_Build << /App << /Name /X >> >> /DocTimeStamp "),
       {{true, Coverage::CoversEof}}},
      {"named only in an earlier dictionary",
       with_signature("%PDF-1.7\n<< /Type /DocTimeStamp >>\n", kSig, "3003020105"),
       {{false, Coverage::CoversEof}}},
      {"named only after the dictionary closes",
       with_signature("%PDF-1.7\n", kSig, "3003020105") + "<< /Type /DocTimeStamp >>",
       {{false, Coverage::UnmanagedChange}}},
      {"upper-case hex and an empty value",
       with_signature(signature(kSig, "ABcd"), kSig, ""),
       {{false, Coverage::Superseded}, {false, Coverage::CoversEof}}},
      {"a later signature covers the earlier",
       with_signature(once, kSig, "3003020105"),
       {{false, Coverage::Superseded}, {false, Coverage::CoversEof}}},
      {"an annotation revision after the signature",
       once + "8 0 obj\n<< /Type /Annot >>\n",
       {{false, Coverage::UnmanagedChange}}},
      {"three bytes after the signature", once + "\n\n\n", {{false, Coverage::UnmanagedChange}}},
      {"/DSS after the signature but no store reader",
       once + "<< /DSS 9 0 R >>",
       {{false, Coverage::UnmanagedChange}}},
      {"the same range array twice",
       once + once.substr(once.find("/ByteRange")),
       {{false, Coverage::UnmanagedChange}, {false, Coverage::UnmanagedChange}}},
      {"a space in the hex digits", signature(kSig, "3003 020105"), {}},
      {"a line break in the hex digits", signature(kSig, "300302\n0105"), {}},
      {"an odd number of hex digits", signature(kSig, "300302010"), {}},
      {"no space before the value",
       [&] {
         std::string f = once;
         return f.replace(f.find("/Contents <"), 11, "/Contents<");
       }(),
       {}},
      {"no signature at all", "%PDF-1.7\n1 0 obj << /Contents <00> >> endobj\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summary(instances(c.file)), c.expected) << c.name;
  }
}

TEST(DiscoverSignatures, DecodesTheValueAndJoinsTheSignedRanges) {
  const std::string file = signature(kSig, "30030201050000");
  const auto found = instances(file);
  ASSERT_EQ(found.size(), 1u);
  const SignatureInstance& s = found[0];
  EXPECT_EQ(*s.cms_der, (Bytes{0x30, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00}));
  const std::size_t start = file.find("/Contents <") + 10;
  const std::size_t after = file.find('>', start) + 1;
  EXPECT_EQ(s.byte_range, (std::array<std::uint64_t, 4>{0, start, after, file.size() - after}));
  EXPECT_EQ(as_text(s.signed_content[0]), file.substr(0, start));
  EXPECT_EQ(as_text(s.signed_content[1]), file.substr(after));
}

// Ranges are checked against the file and the value before anything is cut.
TEST(DiscoverSignatures, LeavesOutRangesThatDoNotFitTheFileOrTheirValue) {
  const std::string value = "/Contents <3003020105>";
  const std::string file = "%PDF-1.7\n<< " + value + " /ByteRange [";
  const std::size_t start = file.find('<', file.find("/Contents"));
  const std::size_t end = file.find('>', start);
  const std::string prefix = file;
  auto with_range = [&](std::string range) { return prefix + range + "] >>\n"; };
  const std::string s = std::to_string(start);
  const std::string after = std::to_string(end + 1);
  const std::string cases[] = {
      with_range("0 " + s + " " + after + " 999999"),               // past the end
      with_range("0 " + s + " " + std::to_string(end - 1) + " 1"),  // starts inside the value
      with_range("1 18446744073709551615 " + after + " 1"),         // a+b beyond 64 bits
      with_range("0 " + s + " 18446744073709551615 18446744073709551615"),  // c+d beyond 64 bits
      with_range("0 " + std::to_string(start + 1) + " " + after + " 1"),    // no value at a+b
  };
  for (const std::string& c : cases) EXPECT_TRUE(instances(c).empty()) << c;
  EXPECT_EQ(instances(with_range("0 " + s + " " + after + " 3")).size(), 1u);
}

}  // namespace
}  // namespace kalvex::verify::pdf
