#include <gtest/gtest.h>

#include "core/verify/c14n/exclusive.hpp"
#include "core/verify/c14n/inclusive.hpp"
#include "core/verify/c14n/parse.hpp"

namespace kalvex::verify::c14n {
namespace {

const Element* find(const Element& from, std::string_view local) {
  if (from.local == local) return &from;
  for (const Element* child : from.child_elements()) {
    if (const Element* found = find(*child, local)) return found;
  }
  return nullptr;
}

enum class Method { Exclusive, Inclusive };

struct Case {
  std::string_view document;
  std::string_view apex;  // local name of the subtree's top
  Method method;
  std::string_view canonical;
};

std::string canonical_form(const Case& c) {
  const auto parsed = parse(as_bytes(c.document));
  if (!parsed) return display(parsed.error());
  const Element* apex = find(*parsed->root, c.apex);
  if (apex == nullptr) return "no apex";
  const Ancestors ancestors = *ancestors_of(*parsed->root, *apex);
  return c.method == Method::Exclusive ? canonicalize_exclusive_subtree(*apex, ancestors)
                                       : canonicalize_inclusive_subtree(*apex, ancestors);
}

TEST(Canonicalize, WritesSubtreesAsTheirMethodSays) {
  const Case cases[] = {
      {"<a xmlns='urn:a'><b/></a>", "a", Method::Exclusive, "<a xmlns=\"urn:a\"><b></b></a>"},
      {"<a xmlns='urn:a'><b/></a>", "a", Method::Inclusive, "<a xmlns=\"urn:a\"><b></b></a>"},
      // Exclusive: a declaration goes where its prefix is first used.
      {"<p:a xmlns:p='urn:p' xmlns:q='urn:q'><q:b/></p:a>", "a", Method::Exclusive,
       "<p:a xmlns:p=\"urn:p\"><q:b xmlns:q=\"urn:q\"></q:b></p:a>"},
      // The apex takes its prefix from an ancestor; an unused default stays out.
      {"<Doc xmlns='urn:d'><ds:Signature xmlns:ds='urn:ds'><ds:SignedInfo/></ds:Signature></Doc>",
       "SignedInfo", Method::Exclusive, "<ds:SignedInfo xmlns:ds=\"urn:ds\"></ds:SignedInfo>"},
      // Inclusive: the apex declares all that is in scope, the default first.
      {"<Signature xmlns='urn:ds' xmlns:x='urn:x'><SignedInfo/></Signature>", "SignedInfo",
       Method::Inclusive, "<SignedInfo xmlns=\"urn:ds\" xmlns:x=\"urn:x\"></SignedInfo>"},
      // Undeclaring the default is written only where a default was rendered.
      {"<a xmlns='urn:a'><b xmlns=''/></a>", "a", Method::Exclusive,
       "<a xmlns=\"urn:a\"><b xmlns=\"\"></b></a>"},
      {"<a xmlns='urn:a'><b xmlns=''/></a>", "b", Method::Exclusive, "<b></b>"},
      {"<a xmlns='urn:a'><b xmlns=''/></a>", "a", Method::Inclusive,
       "<a xmlns=\"urn:a\"><b xmlns=\"\"></b></a>"},
      {"<x:a xmlns:x='urn:x'><c xmlns=''/></x:a>", "a", Method::Inclusive,
       "<x:a xmlns:x=\"urn:x\"><c></c></x:a>"},
      // Attributes by (namespace URI, local name); xml: sorts by its URI.
      {"<a xmlns:x='urn:x' x:c='3' b='2' xml:lang='tr' a='1'/>", "a", Method::Exclusive,
       "<a xmlns:x=\"urn:x\" a=\"1\" b=\"2\" xml:lang=\"tr\" x:c=\"3\"></a>"},
      {"<a>&lt;&gt;&amp;&#13;<b v='&#9;&#10;&quot;&gt;'/></a>", "a", Method::Exclusive,
       "<a>&lt;&gt;&amp;&#xD;<b v=\"&#x9;&#xA;&quot;>\"></b></a>"},
      {"<a><?pi  some  data ?></a>", "a", Method::Exclusive, "<a><?pi some  data ?></a>"},
      // The inclusive apex inherits the xml: attributes it lacks, the nearest first.
      {"<r xml:lang='en' xml:space='preserve'><s xml:lang='tr'><SignedInfo xml:base='b'/></s></r>",
       "SignedInfo", Method::Inclusive,
       "<SignedInfo xml:base=\"b\" xml:lang=\"tr\" xml:space=\"preserve\"></SignedInfo>"},
      {"<r xml:lang='en'><SignedInfo/></r>", "SignedInfo", Method::Exclusive,
       "<SignedInfo></SignedInfo>"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical_form(c), c.canonical) << c.document;
}

TEST(Canonicalize, LeavesTheOmittedElementOutAndKeepsTheTextAroundIt) {
  const auto parsed = parse(as_bytes("<?s?><d>\n  <x>1</x>\n  <Signature><i/></Signature>\n</d>"));
  ASSERT_TRUE(parsed);
  const Element* signature = find(*parsed->root, "Signature");
  EXPECT_EQ(canonicalize_exclusive_document(*parsed, signature),
            "<?s?>\n<d>\n  <x>1</x>\n  \n</d>");
  EXPECT_EQ(canonicalize_exclusive_document(*parsed, nullptr),
            "<?s?>\n<d>\n  <x>1</x>\n  <Signature><i></i></Signature>\n</d>");
}

}  // namespace
}  // namespace kalvex::verify::c14n
