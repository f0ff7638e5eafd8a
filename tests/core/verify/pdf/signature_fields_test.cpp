// Signature fields of the form tree as discovery reports them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/verify/pdf/discover.hpp"
#include "tests/support/pdf_builder.hpp"

namespace kalvex::verify::pdf {
namespace {

constexpr std::string_view kRangeSlot = "0000000000 0000000000 0000000000 0000000000";

// Fills the one /ByteRange placeholder of a built file so that it signs the
// file around its /Contents value.
std::string with_ranges(std::string file) {
  const std::size_t slot = file.find(kRangeSlot);
  const std::size_t start = file.find('<', file.find("/Contents", slot));
  const std::size_t end = file.find('>', start);
  char text[kRangeSlot.size() + 1];
  std::snprintf(text, sizeof text, "%010zu %010zu %010zu %010zu", std::size_t{0}, start, end + 1,
                file.size() - end - 1);
  file.replace(slot, kRangeSlot.size(), text);
  return file;
}

struct Entry {
  bool readable = false;
  bool is_doc_timestamp = false;
  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{readable=" << e.readable << " ts=" << e.is_doc_timestamp << "}";
}

std::vector<Entry> entries(const std::string& file) {
  std::vector<Entry> out;
  for (const SignatureEntry& entry : discover_signatures(as_bytes(file)).entries) {
    if (const auto* s = std::get_if<SignatureInstance>(&entry)) {
      out.push_back({true, s->is_doc_timestamp});
    } else {
      out.push_back({false, std::get<UnreadableSignature>(entry).is_doc_timestamp});
    }
  }
  return out;
}

TEST(SignatureFields, EveryValueNoSignatureStandsForIsAnUnreadableEntryInTreeOrder) {
  const std::string file = testing::build_pdf({
      "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R 6 0 R 9 0 R 10 0 R 11 0 R 12 0 R]>>>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>", "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>",
      "<</FT/Sig/T(a)/V 5 0 R>>",                             // 4: no /ByteRange, no /Contents
      "<</Type/Sig/Filter/Adobe.PPKLite>>",                   // 5
      "<</FT/Sig/T(parent)/Kids[7 0 R]>>",                    // 6: the kind passes to its kids
      "<</T(child)/Parent 6 0 R/V 8 0 R>>",                   // 7
      "<</Type/DocTimeStamp/ByteRange null/Contents null>>",  // 8
      "<</FT/Sig/T(loop)/Kids[9 0 R 6 0 R]>>",                // 9: kids seen before or itself
      "<</FT/Tx/T(text)/V(not a signature)>>",                // 10
      "<</FT/Sig/T(same value)/V 5 0 R>>",                    // 11: a value already reported
      "<</FT/Sig/T(empty)/V null>>",                          // 12: not signed
  });
  EXPECT_EQ(entries(file), (std::vector<Entry>{{false, false}, {false, true}}));
}

TEST(SignatureFields, TheValueDictionaryNamesTheKindOfTheSignatureItIs) {
  // "/DocTime#53tamp" is the name DocTimeStamp, which the raw bytes do not spell.
  const std::string file = with_ranges(testing::build_pdf({
      "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R]>>>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>",
      "<</FT/Sig/T(stamp)/V 5 0 R>>",
      "<</Type/DocTime#53tamp/ByteRange [" + std::string(kRangeSlot) + "]/Contents <3003020105>>>",
  }));
  EXPECT_EQ(entries(file), (std::vector<Entry>{{true, true}}));
}

}  // namespace
}  // namespace kalvex::verify::pdf
