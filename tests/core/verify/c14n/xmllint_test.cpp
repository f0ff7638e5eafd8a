/*
 * Compares exclusive canonicalisation of whole documents with the output of xmllint, run as an
 * external tool on the same bytes. Each document is written to a temporary file for the tool and
 * parsed from memory for the code under test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/verify/c14n/exclusive.hpp"
#include "core/verify/c14n/parse.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::verify::c14n {
namespace {

// Whole documents canonicalised here and by the XML library's own tool agree
// byte for byte. The tool keeps comments, so the documents have none.
TEST(ExclusiveDocument, EqualsWhatXmllintWrites) {
  // The first literal is split after \x9F because the following "e" is a hex digit and would
  // otherwise be read as part of the escape.
  const std::string_view documents[] = {
      "<?xml version='1.0' encoding='UTF-8'?>\n<?xml-stylesheet href='s.xsl'?>\n"
      "<inv:Invoice xmlns:inv='urn:inv' xmlns='urn:default' xmlns:unused='urn:u'>\n"
      "  <cac:Party xmlns:cac='urn:cac'><Name xmlns=''>A &amp; B &lt;c&gt;</Name></cac:Party>\n"
      "  <Line z='1' a='2' inv:q='3' xml:lang='tr'>&#13;&#x9;\xC5\x9F"
      "ey</Line>\n"
      "  <![CDATA[<not markup> & ]]><e/>\n</inv:Invoice>\n<?after data?>\n",
      "<r a='over\ntwo lines\tand tab&#10;' b='&quot;&apos;&gt;'><s xmlns:p='urn:p' "
      "p:x='1'/><t xmlns=''/></r>",
      "<a xmlns='urn:a'><b xmlns='urn:b'><c xmlns='urn:a'/></b><?pi?><?pi2 x y?></a>",
  };
  testing::TempDir dir("c14n");
  for (const auto document : documents) {
    const auto path = dir / "doc.xml";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // tool opens it.
    std::ofstream(path, std::ios::binary) << document;
    const auto tool = testing::run_tool("xmllint", {"--exc-c14n", path.string()});
    ASSERT_EQ(tool.code, 0) << tool.err;
    const auto parsed = parse(as_bytes(document));
    ASSERT_TRUE(parsed) << display(parsed.error());
    EXPECT_EQ(canonicalize_exclusive_document(*parsed, nullptr), tool.out) << document;
  }
}

}  // namespace
}  // namespace kalvex::verify::c14n
