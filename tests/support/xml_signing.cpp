/*
 * Builds XML signature templates as text and has xmlsec1 sign or verify them. A template from
 * signature_template(), with xades_object() output among its objects if wanted, goes to sign()
 * together with a Signer; the signed text can then go to verify(). Both write their input under
 * fixed names in the caller's directory and run the tool there, so concurrent calls need separate
 * directories. without_reference_uri() builds on verify() and presigned_signed_info() to re-sign
 * an edited document with openssl.
 */
#include "tests/support/xml_signing.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <fstream>

#include "base/base64.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::testing::xmlsig {
namespace {

// The tool finds ids only where it is told to look.
const std::vector<std::string>& id_attributes() {
  // Options and arguments alternate: the attribute name, then the namespace and element that carry
  // it. Being static, the list gives callers begin() and end() of the same vector from two calls.
  static const std::vector<std::string> args = {"--id-attr:Id",
                                                std::string(kXades) + ":SignedProperties",
                                                "--id-attr:Id", std::string(kDsig) + ":Object"};
  return args;
}

// Any URI other than the three tested gets SHA-256, so pass one of the kSha constants; otherwise
// the hash would not match the algorithm named in the XML.
const EVP_MD* md_of(std::string_view digest) {
  if (digest == kSha1) return EVP_sha1();
  if (digest == kSha384) return EVP_sha384();
  if (digest == kSha512) return EVP_sha512();
  return EVP_sha256();
}

std::string digest_b64(std::string_view digest, ByteView data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), out, &size, md_of(digest), nullptr);
  return base64::encode(ByteView(out, size));
}

std::filesystem::path write(const std::filesystem::path& dir, std::string_view name,
                            std::string_view text) {
  const auto path = dir / name;
  // The temporary stream is closed at the end of this statement, so the content is on file before
  // a tool opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

// The tool opens a detached reference's file relative to where it runs.
ToolResult run_in(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  // The first argument after the script becomes $0, here the directory, and the rest become "$@",
  // so paths need no quoting. exec makes the exit code the tool's own. Since cd comes first, `dir`
  // should be absolute: callers pass paths that already begin with it.
  std::vector<std::string> shell = {"-c", "cd \"$0\" && exec xmlsec1 \"$@\"", dir.string()};
  shell.insert(shell.end(), args.begin(), args.end());
  return run_program(bash(), shell);
}

std::string read(const std::filesystem::path& path) {
  const Bytes bytes = read_file(path);
  return std::string(as_text(bytes));
}

}  // namespace

// Values are inserted without XML escaping, so callers pass text that is already valid in an
// attribute. The line breaks inside SignedInfo are part of what gets signed.
std::string signature_template(const Template& t) {
  std::string out = fmt::format("<ds:Signature xmlns:ds=\"{}\"", kDsig);
  if (!t.id.empty()) out += fmt::format(" Id=\"{}\"", t.id);
  out += fmt::format(
      ">\n<ds:SignedInfo>\n<ds:CanonicalizationMethod Algorithm=\"{}\"/>\n"
      "<ds:SignatureMethod Algorithm=\"{}\"/>\n",
      t.c14n, t.method);
  for (const auto& reference : t.references) {
    // URI is written even when empty, where it means the whole document. A Reference with no URI
    // comes from without_reference_uri().
    out += fmt::format("<ds:Reference URI=\"{}\"", reference.uri);
    if (!reference.type.empty()) out += fmt::format(" Type=\"{}\"", reference.type);
    out += ">\n";
    // The element is left out when there are no transforms, as the schema does not allow an empty
    // ds:Transforms.
    if (!reference.transforms.empty()) {
      out += "<ds:Transforms>";
      for (const auto& transform : reference.transforms) {
        out += fmt::format("<ds:Transform Algorithm=\"{}\"/>", transform);
      }
      out += "</ds:Transforms>\n";
    }
    out += fmt::format("<ds:DigestMethod Algorithm=\"{}\"/><ds:DigestValue/>\n</ds:Reference>\n",
                       reference.digest);
  }
  out += "</ds:SignedInfo>\n<ds:SignatureValue/>\n<ds:KeyInfo><ds:X509Data/></ds:KeyInfo>\n";
  out += t.objects;
  out += "</ds:Signature>";
  return out;
}

// `signature_id` has to equal the Template's id, and a Reference to "#" plus `properties_id` is
// what brings the properties under the signature. The ds prefix is not declared here, so the text
// parses only inside an element that declares it, such as the ds:Signature of
// signature_template().
std::string xades_object(std::string_view signature_id, std::string_view properties_id,
                         ByteView cert_der, bool v2, std::string_view digest,
                         std::string_view signing_time) {
  const std::string_view certificate = v2 ? "SigningCertificateV2" : "SigningCertificate";
  return fmt::format(
      "<ds:Object><xades:QualifyingProperties xmlns:xades=\"{}\" Target=\"#{}\">"
      "<xades:SignedProperties Id=\"{}\"><xades:SignedSignatureProperties>"
      "<xades:SigningTime>{}</xades:SigningTime><xades:{}><xades:Cert><xades:CertDigest>"
      "<ds:DigestMethod Algorithm=\"{}\"/><ds:DigestValue>{}</ds:DigestValue></xades:CertDigest>"
      "<xades:IssuerSerialV2>MAA=</xades:IssuerSerialV2></xades:Cert></xades:{}>"
      "</xades:SignedSignatureProperties></xades:SignedProperties>"
      "</xades:QualifyingProperties></ds:Object>\n",
      kXades, signature_id, properties_id, signing_time, certificate, digest,
      digest_b64(digest, cert_der), certificate);
}

Signer rsa_signer() {
  const auto& pki = verify_pki();
  // The intermediate goes into KeyInfo as well, so a verifier that trusts just the root can build
  // the chain.
  return {pki / "signer.key", {pki / "signer.pem", pki / "intermediate.pem"}};
}

// Template::method defaults to RSA, so a template for this key must name an ECDSA method such as
// kEcdsaSha256.
Signer p256_signer() {
  const auto& pki = verify_pki();
  return {pki / "signer-ec.key", {pki / "signer-ec.pem"}};
}

Signer p384_signer() {
  const auto& pki = verify_pki();
  return {pki / "p384-signer.key", {pki / "p384-signer.pem"}};
}

std::expected<std::string, std::string> sign(const std::filesystem::path& dir,
                                             std::string_view document, const Signer& signer,
                                             const std::vector<std::string>& extra) {
  const auto input = write(dir, "template.xml", document);
  const auto output = dir / "signed.xml";
  std::string key = signer.key.string();
  // The tool takes the key and its certificates as one comma-separated argument,
  // "signer.key,signer.pem,intermediate.pem", so the paths must not contain commas.
  for (const auto& cert : signer.certs) key.append(",").append(cert.string());
  std::vector<std::string> args = {"--sign", "--privkey-pem", key};
  args.insert(args.end(), id_attributes().begin(), id_attributes().end());
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"--output", output.string(), input.string()});
  const auto tool = run_in(dir, args);
  // Checked before reading, because signed.xml from an earlier call may still lie in `dir`.
  if (tool.code != 0) return std::unexpected("xmlsec1 --sign failed: " + tool.out + tool.err);
  return read(output);
}

// A rejected signature is not an error here: the caller judges the exit code and output in the
// ToolResult.
ToolResult verify(const std::filesystem::path& dir, std::string_view document,
                  const std::vector<std::filesystem::path>& roots,
                  const std::vector<std::string>& extra) {
  const auto input = write(dir, "to-verify.xml", document);
  std::vector<std::string> args = {"--verify"};
  for (const auto& root : roots) args.insert(args.end(), {"--trusted-pem", root.string()});
  args.insert(args.end(), id_attributes().begin(), id_attributes().end());
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(input.string());
  return run_in(dir, args);
}

std::string presigned_signed_info(const std::string& tool_output) {
  constexpr std::string_view kStart = "== PreSigned data - start buffer:\n";
  // The newline before the end marker belongs to the tool's output, not to the signed bytes;
  // keeping it would change the signature. With several signatures the first block is taken, and a
  // missing marker gives an empty string.
  constexpr std::string_view kEnd = "\n== PreSigned data - end buffer";
  const auto start = tool_output.find(kStart);
  if (start == std::string::npos) return {};
  const auto from = start + kStart.size();
  const auto end = tool_output.find(kEnd, from);
  if (end == std::string::npos) return {};
  return tool_output.substr(from, end - from);
}

std::expected<std::string, std::string> without_reference_uri(const std::filesystem::path& dir,
                                                              const std::string& document,
                                                              std::string_view uri,
                                                              const Signer& signer) {
  // The leading space goes with the attribute, so <ds:Reference URI="a.txt"> becomes
  // <ds:Reference>, which is still canonical.
  const std::string attribute = fmt::format(" URI=\"{}\"", uri);
  const auto& pki = verify_pki();
  // Run for its dump of the signed bytes, not for its verdict.
  const auto stored =
      verify(dir, document, {pki / "root.pem", pki / "intermediate.pem"}, {"--store-signatures"});
  std::string signed_info = presigned_signed_info(stored.out);
  const auto in_info = signed_info.find(attribute);
  // Takes the first match, so the same attribute text must not occur earlier in the document than
  // in the Reference meant.
  const auto in_document = document.find(attribute);
  const auto value_start = document.find("<ds:SignatureValue>");
  const auto value_end = document.find("</ds:SignatureValue>");
  if (in_info == std::string::npos || in_document == std::string::npos ||
      value_end == std::string::npos) {
    return std::unexpected("no Reference " + attribute + " in the signed document: " + stored.err);
  }
  signed_info.erase(in_info, attribute.size());
  const auto input = write(dir, "signed-info", signed_info);
  // With an RSA key this makes a PKCS#1 v1.5 signature over SHA-256, so the document's
  // SignatureMethod must be kRsaSha256.
  const auto signature =
      run_tool("openssl", {"dgst", "-sha256", "-sign", signer.key.string(), "-out",
                           (dir / "signature").string(), input.string()});
  if (signature.code != 0) return std::unexpected("openssl dgst failed: " + signature.err);
  const std::size_t from = value_start + std::string_view("<ds:SignatureValue>").size();
  std::string out = document;
  // Replaced before the erase because the offsets refer to the unedited document. The Reference
  // precedes SignatureValue, so erasing the 12 characters of URI="a.txt" and its space first would
  // leave `from` 12 too high.
  out.replace(from, value_end - from, base64::encode(read_file(dir / "signature")));
  out.erase(in_document, attribute.size());
  return out;
}

}  // namespace kalvex::testing::xmlsig
