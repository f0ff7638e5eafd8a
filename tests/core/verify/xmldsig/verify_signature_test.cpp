/*
 * Checks XML signature verification against documents signed by an external tool, then against
 * altered copies of them. Templates describe References, methods and Objects; the fixture signs
 * them, and check() parses the result, picks a signature by index, answers external URIs from a
 * map and returns the outcome with the number of signatures found. Positive tests also ask the
 * tool for its verdict, so both sides must agree. Negative tests compare status and exact detail
 * text, which shows at which step a document was refused.
 */
#include "core/verify/xmldsig/verify_signature.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/base64.hpp"
#include "core/verify/c14n/exclusive.hpp"
#include "core/verify/c14n/inclusive.hpp"
#include "core/verify/c14n/parse.hpp"
#include "core/verify/xmldsig/text.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/xml_signing.hpp"

namespace kalvex::verify::xmldsig {
namespace {

namespace sig = testing::xmlsig;
using sig::Reference;
using sig::Template;

std::string str(std::string_view view) { return std::string(view); }

// The enveloped transform removes the signature from the document it sits in before hashing;
// exclusive C14N then fixes the bytes.
const Reference kEnvelopedRef{"", {str(sig::kEnveloped), str(sig::kExcC14n)}, ""};
Reference id_ref(std::string id, std::string type = "") {
  return {"#" + id, {str(sig::kExcC14n)}, std::move(type)};
}
// The Type marks the Reference as the one to SignedProperties, so that it is not taken for signed
// content.
Reference properties_ref(std::string id) {
  return id_ref(std::move(id), str(sig::kSignedPropertiesType));
}

Bytes der_of(std::string_view name) { return testing::read_file(testing::verify_pki() / name); }

// A miss returns a message that is not XML. The case built on it then fails at parsing and cannot
// pass with an unchanged document.
std::string replace_first(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at == std::string::npos) return "replace_first: \"" + std::string(from) + "\" not found";
  return text.replace(at, from.size(), to);
}

// The text between the first `open` and the `close` after it, both included.
std::string cut(const std::string& text, std::string_view open, std::string_view close) {
  // If `open` is missing, from is npos and the second search fails as well, so one check after
  // both is enough. The empty result must be tested by the caller.
  const auto from = text.find(open);
  const auto to = text.find(close, from);
  if (from == std::string::npos || to == std::string::npos) return {};
  return text.substr(from, to + close.size() - from);
}

// The count travels with the outcome so that a test can notice an element wrongly taken for a
// signature.
struct Checked {
  XmlSigOutcome outcome;
  std::size_t signatures = 0;
};

XmlSigOutcome failed(std::string why) {
  XmlSigOutcome outcome;
  outcome.detail = std::move(why);
  return outcome;
}

// A document that does not parse, or an index past the last signature, comes back as an outcome
// with just the detail set and a count of 0, so the caller's status check prints the reason.
Checked check(std::string_view document, std::size_t index = 0,
              const std::map<std::string, std::string>& files = {}) {
  const auto parsed = c14n::parse(as_bytes(document));
  if (!parsed) return {failed(display(parsed.error())), 0};
  const SignedDocument signed_document(*parsed);
  if (signed_document.signatures().size() <= index) {
    return {failed("no such signature"), 0};
  }
  // A URI that is not in the map yields nullopt, which the verifier reports as content not
  // supplied. With the default empty map this goes for every external URI.
  const ReferenceResolver resolver = [&](std::string_view uri) -> std::optional<Bytes> {
    const auto found = files.find(std::string(uri));
    if (found == files.end()) return std::nullopt;
    return to_bytes(found->second);
  };
  return {verify_signature_with(signed_document, signed_document.signatures()[index], resolver),
          signed_document.signatures().size()};
}

// The content exercises canonicalization: the XML declaration is dropped, the stylesheet
// instruction before the root is kept, the line break in the attribute value becomes a space,
// &amp; stays escaped, and xml:lang is inherited by SignedInfo under inclusive C14N only.
std::string enveloped_document(const Template& t) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet href=\"s.xsl\"?>\n"
         "<Doc xml:lang=\"tr\" note=\"over\n two lines\"><Item a=\"1\">içerik &amp; "
         "değer</Item>\n" +
         sig::signature_template(t) + "\n</Doc>\n";
}

std::string nested_document(const Template& t, std::size_t levels) {
  std::string open, close;
  // End tags are put in front of the earlier ones so that they close in reverse: two levels give
  // <L0><L1>x</L1></L0>.
  for (std::size_t i = 0; i < levels; ++i) {
    open += "<L" + std::to_string(i) + ">";
    close = "</L" + std::to_string(i) + ">" + close;
  }
  return "<Deep>" + open + "x" + close + sig::signature_template(t) + "</Deep>";
}

// An enveloping XAdES signature over one embedded Object.
Template enveloping_xades(std::string_view method = sig::kRsaSha256,
                          std::string_view cert = "signer.der") {
  // The order matters to the callers: references[1] is the content Reference, and a later test
  // repoints it. The method must also suit the key behind `cert`, as the P-256 case shows by
  // passing both.
  Template t{"sig", str(sig::kExcC14n), str(method), {properties_ref("sp"), id_ref("obj")}, ""};
  t.objects = "<ds:Object Id=\"obj\"><data>embedded</data></ds:Object>\n" +
              sig::xades_object("sig", "sp", der_of(cert));
  return t;
}

class XmlSignature : public testing::TempDirTest {
 protected:
  std::string signed_with(std::string_view document, const sig::Signer& signer,
                          const std::vector<std::string>& extra = {}) {
    auto signed_document = sig::sign(dir_, document, signer, extra);
    EXPECT_TRUE(signed_document) << signed_document.error();
    return signed_document.value_or("");
  }

  void write(std::string_view name, std::string_view text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  // One anchor list serves the RSA, P-256 and P-384 signers, so a nonzero exit code points at the
  // signature and not at a missing root.
  testing::ToolResult tool_verdict(std::string_view document) {
    const auto& pki = testing::verify_pki();
    return sig::verify(dir_, document,
                       {pki / "root.pem", pki / "intermediate.pem", pki / "p384-root.pem"});
  }
};

// Each form is signed once and judged twice, here and by the tool. The covered list is empty for
// enveloped signatures, names the Id for embedded content and gives the URIs for detached files.
TEST_F(XmlSignature, FixturesTheSigningToolMadeVerifyHereAndThere) {
  // The tool reads these files from dir_, while check() reads the map below. The contents must be
  // equal, or one side would report a digest mismatch.
  write("data.txt", "detached content\n");
  write("second.bin", "second file");
  const std::map<std::string, std::string> files = {{"data.txt", "detached content\n"},
                                                    {"second.bin", "second file"}};
  struct Case {
    std::string name;
    std::string document;
    sig::Signer signer;
    std::vector<std::string> covered;
  };
  Template detached{"", str(sig::kExcC14n), str(sig::kEcdsaSha384), {{"data.txt", {}, ""}}, ""};
  // Each Reference may have its own digest method: second.bin uses SHA-512 while data.txt keeps
  // the default.
  Template container{
      "s1",
      str(sig::kExcC14n),
      str(sig::kRsaSha256),
      {properties_ref("sp1"), {"data.txt", {}, ""}, {"second.bin", {}, "", str(sig::kSha512)}},
      sig::xades_object("s1", "sp1", der_of("signer.der"), false, sig::kSha512)};
  // The content Reference comes before the properties here, the reverse of the container above, so
  // neither order may be relied on.
  Template ubl{"sig",
               str(sig::kExcC14n),
               str(sig::kRsaSha256),
               {kEnvelopedRef, properties_ref("sp")},
               sig::xades_object("sig", "sp", der_of("signer.der"))};
  const Case cases[] = {
      {"enveloped, exclusive SignedInfo",
       enveloped_document({"", str(sig::kExcC14n), str(sig::kRsaSha256), {kEnvelopedRef}, ""}),
       sig::rsa_signer(),
       {}},
      {"enveloped, inclusive SignedInfo under xml:lang",
       enveloped_document({"", str(sig::kIncC14n), str(sig::kRsaSha384), {kEnvelopedRef}, ""}),
       sig::rsa_signer(),
       {}},
      {"enveloped 200 levels deep",
       nested_document({"", str(sig::kExcC14n), str(sig::kRsaSha512), {kEnvelopedRef}, ""}, 200),
       sig::rsa_signer(),
       {}},
      {"enveloping XAdES on P-256",
       sig::signature_template(enveloping_xades(sig::kEcdsaSha256, "signer-ec.der")),
       sig::p256_signer(),
       {"gömülü içerik (#obj)"}},
      {"detached on P-384", sig::signature_template(detached), sig::p384_signer(), {"data.txt"}},
      {"container with two detached files",
       "<asic:XAdESSignatures xmlns:asic=\"http://uri.etsi.org/02918/v1.2.1#\">" +
           sig::signature_template(container) + "</asic:XAdESSignatures>",
       sig::rsa_signer(),
       {"data.txt", "second.bin"}},
      {"UBL invoice with its own cac:Signature",
       "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
       "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
       "xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\">"
       "<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent>" +
           sig::signature_template(ubl) +
           "</ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>"
           "<cac:Signature><cac:SignatoryParty/></cac:Signature><ID>FTR2026</ID></Invoice>",
       sig::rsa_signer(),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string document = signed_with(c.document, c.signer);
    const Checked checked = check(document, 0, files);
    EXPECT_EQ(checked.outcome.status, XmlSigStatus::Verified) << checked.outcome.detail;
    EXPECT_EQ(checked.outcome.covered, c.covered);
    // The UBL invoice has a cac:Signature beside the real one. Matching by local name alone would
    // give 2 here.
    EXPECT_EQ(checked.signatures, 1u);
    ASSERT_TRUE(checked.outcome.signer_cert);
    const auto tool = tool_verdict(document);
    EXPECT_EQ(tool.code, 0) << tool.out << tool.err;
  }
}

// Compares bytes and not verdicts: a difference in canonicalization shows up as readable text
// instead of a bare signature failure.
TEST_F(XmlSignature, CanonicalSignedInfoIsWhatTheSigningToolSigned) {
  for (const auto method : {sig::kExcC14n, sig::kIncC14n}) {
    Template t{"sig",
               str(method),
               str(sig::kRsaSha256),
               {kEnvelopedRef, properties_ref("sp")},
               sig::xades_object("sig", "sp", der_of("signer.der"))};
    const std::string document = signed_with(enveloped_document(t), sig::rsa_signer());
    const auto tool = tool_verdict(document);
    const auto& pki = testing::verify_pki();
    // With this option the tool's output includes the exact bytes it hashed for the signature
    // value, and presigned_signed_info picks them out.
    const auto stored = sig::verify(dir_, document, {pki / "root.pem"}, {"--store-signatures"});
    const std::string presigned = sig::presigned_signed_info(stored.out);
    ASSERT_FALSE(presigned.empty()) << stored.out << stored.err;

    const auto parsed = c14n::parse(as_bytes(document));
    ASSERT_TRUE(parsed);
    const SignedDocument signed_document(*parsed);
    const Located& signature = signed_document.signatures().at(0);
    // SignedInfo's ancestors are those of the signature plus the signature itself, which is pushed
    // last as the nearest. Inclusive C14N copies namespaces and xml: attributes from them onto
    // SignedInfo, such as xml:lang="tr" from Doc. Exclusive C14N writes only the namespaces that
    // are visibly used.
    c14n::Ancestors ancestors = signature.ancestors;
    ancestors.push_back(signature.element);
    const c14n::Element& info = *signature.element->child("SignedInfo");
    EXPECT_EQ(method == sig::kIncC14n ? c14n::canonicalize_inclusive_subtree(info, ancestors)
                                      : c14n::canonicalize_exclusive_subtree(info, ancestors),
              presigned)
        << method;
  }
}

// A detached signature whose Reference has no URI (the application knows
// what it signs).
TEST_F(XmlSignature, ReferenceWithoutUriNamesTheDetachedDocument) {
  write("data.txt", "detached content\n");
  const Template t{"", str(sig::kExcC14n), str(sig::kRsaSha256), {{"data.txt", {}, ""}}, ""};
  // The template is first signed with URI="data.txt". Dropping the attribute changes SignedInfo
  // and so invalidates the signature value, which is why the signer is passed a second time.
  const auto without =
      sig::without_reference_uri(dir_, signed_with(sig::signature_template(t), sig::rsa_signer()),
                                 "data.txt", sig::rsa_signer());
  ASSERT_TRUE(without) << without.error();
  const std::string& document = *without;
  // Makes sure the attribute is really gone; otherwise the cases would test an ordinary detached
  // signature.
  ASSERT_EQ(document.find("URI="), std::string::npos);

  // An absent URI is put to the resolver as an empty string. It does not mean the containing
  // document, as URI="" does in the enveloped References. The cases keep a differing document
  // (mismatch) apart from one that was not supplied (not supported).
  const struct {
    std::string name;
    std::map<std::string, std::string> files;  // the resolver's answers, by URI
    XmlSigStatus status;
    std::string detail;
  } cases[] = {
      {"with the detached document", {{"", "detached content\n"}}, XmlSigStatus::Verified, ""},
      {"with another document", {{"", "other content\n"}}, XmlSigStatus::ReferenceMismatch, ""},
      {"without one", {}, XmlSigStatus::NotSupported, "harici referans içeriği sağlanmadı (URI=)"},
  };
  for (const auto& c : cases) {
    const Checked checked = check(document, 0, c.files);
    EXPECT_EQ(checked.outcome.status, c.status) << c.name << ": " << checked.outcome.detail;
    EXPECT_EQ(checked.outcome.detail, c.detail) << c.name;
  }
  // The covered list still has one entry, the empty name, so the signed document is counted
  // although it has no URI.
  EXPECT_EQ(check(document, 0, cases[0].files).outcome.covered, std::vector<std::string>{""});
}

TEST_F(XmlSignature, OneChangedCharacterBreaksIt) {
  const std::string enveloping =
      signed_with(sig::signature_template(enveloping_xades()), sig::rsa_signer());
  // A letter inside the Base64 of SignatureValue, swapped for another.
  std::string value_changed = enveloping;
  // "<ds:SignatureValue>" is 19 characters long, so 30 lands 11 characters into the value, well
  // away from the padding at its end.
  const auto value_at = value_changed.find("<ds:SignatureValue>") + 30;
  // Both replacements are in the Base64 alphabet and differ from the old character, so the value
  // still decodes but stands for other bytes.
  value_changed[value_at] = value_changed[value_at] == 'A' ? 'B' : 'A';
  struct Case {
    std::string name, document;
    XmlSigStatus status;
  };
  // The first two changes hit referenced data and break a digest. The third leaves all digests
  // intact and is caught only when the signature value itself is checked.
  const Case cases[] = {
      {"content", replace_first(enveloping, "embedded", "embedded!"),
       XmlSigStatus::ReferenceMismatch},
      {"signing time", replace_first(enveloping, "2026-01-02T03:04:05Z", "2026-01-02T03:04:06Z"),
       XmlSigStatus::ReferenceMismatch},
      {"signature value", value_changed, XmlSigStatus::SignatureValueInvalid},
  };
  // The unchanged document verifies first, so the failures below are due to the single change.
  EXPECT_EQ(check(enveloping).outcome.status, XmlSigStatus::Verified);
  for (const auto& c : cases) {
    EXPECT_EQ(check(c.document).outcome.status, c.status)
        << c.name << ": " << check(c.document).outcome.detail;
  }
}

// `index` selects the signature to judge and matters only for the document that holds two of them.
struct Expected {
  std::string name, document;
  XmlSigStatus status;
  std::string detail;
  std::size_t index = 0;
};

// The detail is compared as well as the status because many different refusals share NotSupported.
// Without it, a case could pass by being refused at the wrong step.
void expect_outcomes(const std::vector<Expected>& cases,
                     const std::map<std::string, std::string>& files = {}) {
  for (const auto& c : cases) {
    const Checked checked = check(c.document, c.index, files);
    EXPECT_EQ(checked.outcome.status, c.status) << c.name << ": " << checked.outcome.detail;
    EXPECT_EQ(checked.outcome.detail, c.detail) << c.name;
  }
}

// In most of these cases the signed bytes still exist and would still match their digest, but they
// have been moved, duplicated or set beside unsigned content. A digest check alone would accept
// that, so the position and uniqueness of each target must be checked too.
TEST_F(XmlSignature, WrappedOrRepointedContentNeverVerifies) {
  const std::string enveloping =
      signed_with(sig::signature_template(enveloping_xades()), sig::rsa_signer());
  const std::string properties =
      cut(enveloping, "<xades:SignedProperties", "</xades:SignedProperties>");
  const std::string qualifying =
      cut(enveloping, "<xades:QualifyingProperties", "</xades:QualifyingProperties>");
  const std::string object = cut(enveloping, "<ds:Object Id=\"obj\">", "</ds:Object>");
  // cut() returns an empty string on a miss, and replace_first() finds an empty text at position
  // 0. Without this stop the cases would be built from the wrong text.
  ASSERT_FALSE(properties.empty() || qualifying.empty() || object.empty()) << enveloping;

  Template xpointer_id = enveloping_xades();
  // references[1] is the content Reference of the enveloping template, which pointed at #obj.
  xpointer_id.references[1].uri = "#xpointer(id('obj'))";
  const std::string by_xpointer_id =
      signed_with(sig::signature_template(xpointer_id), sig::rsa_signer());
  const std::string by_xpointer_root = signed_with(
      enveloped_document({"",
                          str(sig::kExcC14n),
                          str(sig::kRsaSha256),
                          {{"#xpointer(/)", {str(sig::kEnveloped), str(sig::kExcC14n)}, ""}},
                          ""}),
      sig::rsa_signer());
  // The tool resolves both XPointer forms, so the refusals expected below are a stricter rule of
  // the verifier and not broken fixtures.
  for (const auto& accepted : {by_xpointer_id, by_xpointer_root}) {
    EXPECT_EQ(tool_verdict(accepted).code, 0) << "the signing tool accepts XPointer references";
  }

  // A second signature whose SignedProperties reference names the first's.
  Template first{"sigA",
                 str(sig::kExcC14n),
                 str(sig::kRsaSha256),
                 {properties_ref("spA"), kEnvelopedRef},
                 sig::xades_object("sigA", "spA", der_of("signer.der"))};
  // It has no Object of its own. Its Reference to spA resolves and its digest is correct, so only
  // the rule that the properties must be the signature's own can stop it.
  Template second{
      "sigB", str(sig::kExcC14n), str(sig::kRsaSha256), {properties_ref("spA"), kEnvelopedRef}, ""};
  // Declares Id on ds:Signature as an ID attribute, so that --node-id can select the signature to
  // be signed.
  const std::vector<std::string> signature_ids = {"--id-attr:Id", str(sig::kDsig) + ":Signature"};
  std::string borrowed = "<Doc><Item>x</Item>" + sig::signature_template(first) +
                         sig::signature_template(second) + "</Doc>";
  std::vector<std::string> node_first = signature_ids;
  node_first.insert(node_first.end(), {"--node-id", "sigA"});
  // The order decides the outcome. The first digest is taken while sigB is still an unfilled
  // template; signing sigB then changes the document that sigA covered, so sigA ends in a
  // mismatch. sigB is signed last, over the finished sigA, and its digests hold.
  borrowed = signed_with(borrowed, sig::rsa_signer(), node_first);
  std::vector<std::string> node_second = signature_ids;
  node_second.insert(node_second.end(), {"--node-id", "sigB"});
  borrowed = signed_with(borrowed, sig::rsa_signer(), node_second);

  // Drops whatever stands before the root, such as an XML declaration, which would not be allowed
  // inside <Wrap>.
  const std::string body = enveloping.substr(enveloping.find("<ds:Signature"));
  const std::string not_own_properties =
      "SignedProperties bu imzanın kendi ds:Object'i içinde değil (XSW koruması)";
  // Id, xml:id and wsu:Id count alike when a target is looked up, so a second "sp" under any of
  // these names gives 2 matches and a refusal. A further ds:Object is refused even when empty,
  // because no Reference covers it.
  expect_outcomes({
      {"SignedProperties copied elsewhere with its Id",
       "<Wrap>" + body + "<Copy>" + properties + "</Copy></Wrap>", XmlSigStatus::NotSupported,
       "#sp tek bir elemana çözülmüyor (2 eşleşme) — XSW koruması"},
      {"the id on another element as xml:id", "<Wrap>" + body + "<Other xml:id=\"sp\"/></Wrap>",
       XmlSigStatus::NotSupported, "#sp tek bir elemana çözülmüyor (2 eşleşme) — XSW koruması"},
      {"the id on another element as wsu:Id",
       "<Wrap xmlns:wsu=\"urn:wsu\">" + body + "<Other wsu:Id=\"sp\"/></Wrap>",
       XmlSigStatus::NotSupported, "#sp tek bir elemana çözülmüyor (2 eşleşme) — XSW koruması"},
      {"QualifyingProperties moved into KeyInfo",
       replace_first(replace_first(enveloping, qualifying, ""), "</ds:X509Data>",
                     "</ds:X509Data>" + qualifying),
       XmlSigStatus::NotSupported, not_own_properties},
      {"a second content Object",
       replace_first(enveloping, "</ds:Signature>", "<ds:Object>ek</ds:Object></ds:Signature>"),
       XmlSigStatus::NotSupported, "içerik kapsaması yok veya desteklenmeyen/eksik-kapsanan şekil"},
      {"an empty Object is content too",
       replace_first(enveloping, "</ds:Signature>", "<ds:Object/></ds:Signature>"),
       XmlSigStatus::NotSupported, "içerik kapsaması yok veya desteklenmeyen/eksik-kapsanan şekil"},
      {"the signed Object wrapped beside new content",
       replace_first(enveloping, object, "<ds:Object>" + object + "<evil/></ds:Object>"),
       XmlSigStatus::NotSupported, "#id hedefi bu imzanın kendi ds:Object'i değil"},
      {"unsigned element as a child of the signature",
       replace_first(enveloping, "</ds:SignatureValue>", "</ds:SignatureValue><evil/>"),
       XmlSigStatus::StructureError, "imza elemanı XML-DSig yapısına uymuyor"},
      {"unsigned text as a child of the signature",
       replace_first(enveloping, "</ds:SignatureValue>", "</ds:SignatureValue>ek metin"),
       XmlSigStatus::StructureError, "imza elemanı XML-DSig yapısına uymuyor"},
      {"#xpointer(id('obj'))", by_xpointer_id, XmlSigStatus::NotSupported,
       "#xpointer(id('obj')) tek elemana çözülmüyor (0 eşleşme) — XSW koruması"},
      // An id reference takes no enveloped transform; without one it would
      // match nothing all the same.
      {"#xpointer(/)", by_xpointer_root, XmlSigStatus::NotSupported,
       "Transform: " + str(sig::kEnveloped)},
      {"the first signature itself", borrowed, XmlSigStatus::ReferenceMismatch, "", 0},
      {"SignedProperties of another signature", borrowed, XmlSigStatus::NotSupported,
       not_own_properties, 1},
  });
}

// An ECDSA-Sig-Value (DER) holding the r and s of an r‖s signature.
std::string der_signature_b64(std::string_view raw_b64) {
  // The fallback of two zero bytes keeps each half at one byte. An empty buffer would make front()
  // below invalid.
  const Bytes raw = decode_b64(raw_b64).value_or(Bytes(2, 0));
  // Both numbers have the same fixed width: a P-256 value has 64 bytes, so r is bytes 0 to 31 and
  // s is bytes 32 to 63.
  const std::size_t half = raw.size() / 2;
  Bytes body;
  for (std::size_t part = 0; part < 2; ++part) {
    Bytes number(raw.begin() + static_cast<std::ptrdiff_t>(part * half),
                 raw.begin() + static_cast<std::ptrdiff_t>((part + 1) * half));
    // A DER INTEGER is signed, so a leading byte such as 0x9C would read as negative; a zero byte
    // in front keeps the number positive.
    if (number.front() & 0x80) number.insert(number.begin(), 0);
    body.push_back(0x02);
    // One length byte is enough: 33 at most per number for P-256, and 2 * (2 + 33) = 70 for the
    // sequence, both below 128.
    body.push_back(static_cast<std::uint8_t>(number.size()));
    body.insert(body.end(), number.begin(), number.end());
  }
  // The size is read before the insertion happens, so it counts the two INTEGERs without the new
  // header.
  body.insert(body.begin(), {0x30, static_cast<std::uint8_t>(body.size())});
  return base64::encode(body);
}

// Returns the text of the first such element. The element must be present and its start tag must
// have no attributes, because the tag is matched literally.
std::string text_of(const std::string& document, std::string_view element) {
  const std::string open = "<ds:" + std::string(element) + ">";
  const auto from = document.find(open) + open.size();
  return document.substr(from, document.find("</ds:" + std::string(element) + ">", from) - from);
}

// The statuses reveal the order of the checks: where a document has two problems, the expected
// result names the one that is met first. Reference digests come before the signature method and
// the certificate.
TEST_F(XmlSignature, RefusesWhatItDoesNotReadInTheOrderOfItsSteps) {
  const Template plain{"", str(sig::kExcC14n), str(sig::kRsaSha256), {kEnvelopedRef}, ""};
  const std::string rsa = signed_with(enveloped_document(plain), sig::rsa_signer());
  Template p256 = plain;
  p256.method = str(sig::kEcdsaSha256);
  // The tool writes the ECDSA value as r‖s, the raw form that a case below converts to DER to have
  // it refused.
  const std::string ecdsa = signed_with(enveloped_document(p256), sig::p256_signer());
  Template sha1 = plain;
  sha1.method = str(sig::kRsaSha1);
  const std::string rsa_sha1 = signed_with(enveloped_document(sha1), sig::rsa_signer());
  Template only_enveloped = plain;
  // With no canonicalization listed, the signer falls back on inclusive C14N for the Reference.
  // The signature is sound, but the verifier refuses that default.
  only_enveloped.references = {{"", {str(sig::kEnveloped)}, ""}};
  const std::string inclusive_reference =
      signed_with(enveloped_document(only_enveloped), sig::rsa_signer());
  write("data.txt", "detached content\n");
  write("second.bin", "second file");
  const std::string two_detached =
      signed_with(sig::signature_template({"",
                                           str(sig::kExcC14n),
                                           str(sig::kRsaSha256),
                                           {{"data.txt", {}, ""}, {"second.bin", {}, ""}},
                                           ""}),
                  sig::rsa_signer());

  // The digest is altered in form only. Split over two lines it still decodes to the same bytes,
  // so the References pass; but SignedInfo has changed, and SignatureValueInvalid shows that the
  // check got that far. The same holds for the swapped transforms.
  const std::string digest = text_of(rsa, "DigestValue");
  const std::string key_info = cut(rsa, "<ds:X509Data>", "</ds:X509Data>");
  // The content no longer fits its digest. Combined with the removed certificate it must give a
  // mismatch, while the removal alone gives a structure error.
  const std::string changed = replace_first(rsa, "değer", "değer!");
  // KeyInfo is inside the signature, which the enveloped transform removes, so swapping or
  // deleting the certificate leaves the digests intact and the check reaches the key.
  const std::string ec_certificate = base64::encode(der_of("signer-ec.der"));
  const std::string no_key = replace_first(rsa, key_info, "");
  // The padding case relies on the length: 32 digest bytes make 44 Base64 characters ending in one
  // "=", so the first 43 are the value without its padding, which does not decode.
  expect_outcomes(
      {
          {"enveloped transform alone", inclusive_reference, XmlSigStatus::NotSupported,
           "Reference exc-c14n dönüşümü içermiyor (varsayılan inclusive C14N desteklenmiyor)"},
          {"DigestValue over two lines still matches",
           replace_first(rsa, digest, digest.substr(0, 10) + "\n  " + digest.substr(10)),
           XmlSigStatus::SignatureValueInvalid, ""},
          {"transforms the other way round still match",
           replace_first(rsa,
                         "<ds:Transform Algorithm=\"" + str(sig::kEnveloped) +
                             "\"/><ds:Transform Algorithm=\"" + str(sig::kExcC14n) + "\"/>",
                         "<ds:Transform Algorithm=\"" + str(sig::kExcC14n) +
                             "\"/><ds:Transform Algorithm=\"" + str(sig::kEnveloped) + "\"/>"),
           XmlSigStatus::SignatureValueInvalid, ""},
          {"DigestValue without its padding", replace_first(rsa, digest, digest.substr(0, 43)),
           XmlSigStatus::ReferenceMismatch, ""},
          {"RSA method with an EC certificate",
           replace_first(rsa, text_of(rsa, "X509Certificate"), ec_certificate),
           XmlSigStatus::NotSupported, "imzacı anahtarı RSA değil"},
          {"ECDSA value in DER form",
           replace_first(ecdsa, text_of(ecdsa, "SignatureValue"),
                         der_signature_b64(text_of(ecdsa, "SignatureValue"))),
           XmlSigStatus::NotSupported, "ECDSA imza kodlaması P1363 (r‖s) değil"},
          {"RSA with SHA-1", rsa_sha1, XmlSigStatus::NotSupported,
           "SignatureMethod: " + str(sig::kRsaSha1)},
          {"RSA with SHA-1 over changed content", replace_first(rsa_sha1, "değer", "değer!"),
           XmlSigStatus::ReferenceMismatch, ""},
          {"KeyInfo without a certificate", no_key, XmlSigStatus::StructureError,
           "imzacı sertifikası KeyInfo'da yok"},
          {"KeyInfo without a certificate over changed content",
           replace_first(changed, key_info, ""), XmlSigStatus::ReferenceMismatch, ""},
          {"InclusiveNamespaces on the canonicalization method",
           replace_first(rsa, "xml-exc-c14n#\"/>",
                         "xml-exc-c14n#\"><ec:InclusiveNamespaces xmlns:ec=\"" +
                             str(sig::kExcC14n) +
                             "\" PrefixList=\"\"/></ds:CanonicalizationMethod>"),
           XmlSigStatus::NotSupported, "exc-c14n InclusiveNamespaces"},
          {"two detached files outside a container", two_detached, XmlSigStatus::NotSupported,
           "içerik kapsaması yok veya desteklenmeyen/eksik-kapsanan şekil"},
      },
      {{"data.txt", "detached content\n"}, {"second.bin", "second file"}});
  // The same document without the files stops at data.txt, the first Reference. With the files
  // supplied above it got further and was refused for its coverage, so content is fetched before
  // coverage is judged.
  expect_outcomes({{"a detached file not given", two_detached, XmlSigStatus::NotSupported,
                    "harici referans içeriği sağlanmadı (URI=data.txt)"}});
}

}  // namespace
}  // namespace kalvex::verify::xmldsig
