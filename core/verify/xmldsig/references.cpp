/*
 * Checks a single Reference of a signature: it finds the content named, brings it to bytes, and
 * compares their digest with the written one. verify_reference picks one of four routes from the
 * URI and Type: whole document, signed properties, embedded Object or detached bytes. Each route
 * records what it covered in the shared Coverage only after its digest has matched. Elements found
 * by id must also sit at a fixed place inside this signature, so that a matching digest on an
 * element elsewhere does not count.
 */
#include "core/verify/xmldsig/references.hpp"

#include <fmt/format.h>

#include "base/base64.hpp"
#include "core/verify/c14n/exclusive.hpp"
#include "core/verify/xmldsig/algorithms.hpp"
#include "core/verify/xmldsig/signature_parts.hpp"
#include "core/verify/xmldsig/text.hpp"

namespace kalvex::verify::xmldsig {
namespace {

// A missing attribute reads as empty text, which equals no supported algorithm and so ends in a
// refusal.
std::string algorithm_of(const c14n::Element& element) {
  return std::string(element.attr("Algorithm").value_or(""));
}

// A prefix list changes the exclusive canonical form, and the canonicalisation calls here take no
// such list; both callers refuse the transform instead of digesting different bytes.
bool has_inclusive_namespaces(const c14n::Element& element) {
  return element.child("InclusiveNamespaces") != nullptr;
}

// The Transform elements under the Reference's Transforms, or none without
// Transforms. A child of Transforms that is not a Transform is refused.
std::expected<std::optional<std::vector<Scoped>>, Refusal> transforms_of(const Scoped& reference) {
  const auto transforms = reference.dsig_child("Transforms");
  // Kept apart from an empty list in the type, though the callers here treat the two alike.
  if (!transforms) return std::nullopt;
  std::vector<Scoped> out;
  for (const c14n::Element* child : transforms->element->child_elements()) {
    Scoped transform = transforms->below(*child);
    if (!transform.is(kDsigNamespace, "Transform")) {
      return std::unexpected(Refusal::not_supported("Transform: " + algorithm_of(*child)));
    }
    out.push_back(std::move(transform));
  }
  return out;
}

// The transforms of a reference to an element by id: exclusive
// canonicalisation only, at least once.
std::optional<Refusal> check_exclusive_only(const Scoped& reference, std::string_view missing) {
  const auto transforms = transforms_of(reference);
  if (!transforms) return transforms.error();
  // Covers a missing Transforms and an empty one. `missing` is the caller's text for this case.
  if (!*transforms || (*transforms)->empty()) return Refusal::not_supported(std::string(missing));
  for (const auto& transform : **transforms) {
    const std::string algorithm = algorithm_of(*transform.element);
    if (algorithm != kExclusiveC14n) return Refusal::not_supported("Transform: " + algorithm);
    if (has_inclusive_namespaces(*transform.element)) {
      return Refusal::not_supported("exc-c14n InclusiveNamespaces");
    }
  }
  return std::nullopt;
}

// Has to run before compare_digest, which dereferences DigestValue without testing it.
std::optional<Refusal> require_digest_value(const Scoped& reference) {
  if (!reference.dsig_child("DigestValue")) return Refusal::structure("DigestValue yok");
  return std::nullopt;
}

// Digests `content` by the Reference's DigestMethod and compares the Base64
// text with its DigestValue.
std::optional<Refusal> compare_digest(const Scoped& reference, ByteView content) {
  const auto method = reference.dsig_child("DigestMethod");
  // A missing DigestMethod becomes an empty algorithm name and is refused as unsupported on the
  // next lines.
  const std::string algorithm = method ? algorithm_of(*method->element) : std::string();
  const auto digest = digest_method(algorithm);
  if (!digest) return Refusal::not_supported("DigestMethod: " + algorithm);
  const std::string computed = base64::encode(cms::hash(*digest, content));
  // Whitespace is removed because Base64 in XML may be wrapped over lines. The texts are then
  // compared as written, so a digest spelled with other padding counts as a mismatch.
  const std::string written =
      strip_whitespace(reference.dsig_child("DigestValue")->element->text());
  if (computed != written) return Refusal::mismatch();
  return std::nullopt;
}

// The exclusive form of the element the reference resolved to, digested.
std::optional<Refusal> compare_element_digest(const Scoped& reference, const Located& candidate) {
  if (auto refused = require_digest_value(reference)) return refused;
  // The ancestors are passed along because namespace prefixes used inside the element may be
  // declared above it.
  const std::string content =
      c14n::canonicalize_exclusive_subtree(*candidate.element, candidate.ancestors);
  return compare_digest(reference, as_bytes(content));
}

// Handles URI="": the whole document in exclusive form, less this signature when the enveloped
// transform is present. Each of the two transforms may appear once at most.
std::optional<Refusal> verify_whole_document(const SignatureContext& context,
                                             const Scoped& reference, Coverage& coverage) {
  if (auto refused = require_digest_value(reference)) return refused;
  const auto transforms = transforms_of(reference);
  if (!transforms) return transforms.error();
  bool exclusive = false;
  bool enveloped = false;
  for (const auto& transform : transforms->value_or(std::vector<Scoped>{})) {
    const std::string algorithm = algorithm_of(*transform.element);
    // An unknown algorithm also lands on `enveloped`, but the next condition refuses it before the
    // flag is set. For enveloped-signature then exc-c14n both flags end true; a second exc-c14n
    // finds its flag already set and is refused.
    bool& seen = algorithm == kExclusiveC14n ? exclusive : enveloped;
    if ((algorithm != kExclusiveC14n && algorithm != kEnvelopedSignature) || seen) {
      return Refusal::not_supported("Transform: " + algorithm);
    }
    if (algorithm == kExclusiveC14n && has_inclusive_namespaces(*transform.element)) {
      return Refusal::not_supported("exc-c14n InclusiveNamespaces");
    }
    seen = true;
  }
  // Without an explicit canonicalisation the standard falls back to the inclusive form, which
  // would give other bytes and a false mismatch.
  if (!exclusive) {
    return Refusal::not_supported(
        "Reference exc-c14n dönüşümü içermiyor (varsayılan inclusive C14N desteklenmiyor)");
  }
  // The signature is left out only when the enveloped transform asks for it; its own DigestValue
  // would otherwise be part of the digested text.
  const std::string content = c14n::canonicalize_exclusive_document(
      context.document.document(), enveloped ? context.signature.element : nullptr);
  if (auto refused = compare_digest(reference, as_bytes(content))) return refused;
  // When the signature is the root element there is no document around it, so a matching digest is
  // accepted but not counted as coverage.
  if (context.signature.element != &context.document.root()) coverage.whole_document = true;
  return std::nullopt;
}

// The one element the id names, or the refusal with the number found.
std::expected<const Located*, Refusal> single_match(const SignatureContext& context,
                                                    std::string_view id, std::string_view text) {
  const auto matches = context.document.with_id(id);
  // None and several are both refused: with a repeated id, the element digested here could differ
  // from the one another reader picks.
  if (matches.size() != 1) {
    // `text` is known only at run time, hence fmt::runtime; its two placeholders take the id and
    // then the count.
    return std::unexpected(
        Refusal::not_supported(fmt::format(fmt::runtime(text), id, matches.size())));
  }
  // Callers store this pointer in Coverage, so it has to point into the document's own index and
  // is good only while that document lives.
  return &matches.front();
}

// Tells whether this signature is the ancestor `parent_index` levels above the candidate's parent.
// Ancestors run from the root down: for [root, signature, Object, QualifyingProperties] and index
// 2, path[4 - 1 - 2] is the signature.
bool is_own_object(const SignatureContext& context, const Located& candidate,
                   std::size_t parent_index) {
  const auto& path = candidate.ancestors;
  // The size test comes first because the unsigned subtraction would wrap around on a shorter
  // path.
  return path.size() > parent_index &&
         path[path.size() - 1 - parent_index] == context.signature.element;
}

// The candidate must be SignedProperties inside QualifyingProperties inside
// an Object that is a child of this very signature.
std::optional<Refusal> verify_signed_properties(const SignatureContext& context,
                                                const Scoped& reference, std::string_view id,
                                                Coverage& coverage) {
  if (auto refused = check_exclusive_only(
          reference, "SignedProperties referansı explicit exc-c14n dönüşümü içermiyor")) {
    return refused;
  }
  const auto match =
      single_match(context, id, "#{} tek bir elemana çözülmüyor ({} eşleşme) — XSW koruması");
  if (!match) return match.error();
  const Located& candidate = **match;
  const Scoped properties = Scoped::at(*candidate.element, candidate.ancestors);
  // The Type attribute that led here is only a claim, so the element itself has to carry the right
  // name and namespace.
  if (candidate.element->local != "SignedProperties" ||
      !is_xades_namespace(properties.namespace_uri())) {
    return Refusal::not_supported("#id hedefi XAdES SignedProperties değil (namespace/ad)");
  }
  const auto& path = candidate.ancestors;
  bool placed = is_own_object(context, candidate, 2);
  // A true `placed` means at least three ancestors, which makes path.size() - 2 a valid index.
  if (placed) {
    // Scopes are built step by step from the signature down, so each element's namespace is
    // resolved with the declarations above it.
    const Scoped object = context.scoped.below(*path[path.size() - 2]);
    const Scoped qualifying = object.below(*path.back());
    placed = object.is(kDsigNamespace, "Object") &&
             qualifying.element->local == "QualifyingProperties" &&
             is_xades_namespace(qualifying.namespace_uri());
  }
  if (!placed) {
    return Refusal::not_supported(
        "SignedProperties bu imzanın kendi ds:Object'i içinde değil (XSW koruması)");
  }
  const auto target = path.back()->attr("Target");
  const auto signature_id = context.signature.element->attr("Id");
  // Compared only if both attributes are present; a missing Target or Id is no reason to refuse,
  // as the position has already been checked.
  if (target && signature_id) {
    // All leading '#' are dropped, so "#sig", "##sig" and "sig" name the same Id.
    std::string_view bare = *target;
    while (bare.starts_with('#')) bare.remove_prefix(1);
    if (bare != *signature_id) {
      return Refusal::not_supported(
          "QualifyingProperties/@Target bu imzanın Id'sine işaret etmiyor");
    }
  }
  if (auto refused = compare_element_digest(reference, candidate)) return refused;
  // Set after the digest matched, since the signer binding later reads this element as signed
  // content.
  coverage.signed_properties = &candidate;
  return std::nullopt;
}

// Handles an id that is not typed as SignedProperties: it must name an Object that is a direct
// child of this signature.
std::optional<Refusal> verify_enveloping_object(const SignatureContext& context,
                                                const Scoped& reference, std::string_view id,
                                                Coverage& coverage) {
  if (auto refused = check_exclusive_only(
          reference, "enveloping Object referansı explicit exc-c14n içermiyor")) {
    return refused;
  }
  const auto match =
      single_match(context, id, "#{} tek elemana çözülmüyor ({} eşleşme) — XSW koruması");
  if (!match) return match.error();
  const Located& candidate = **match;
  const bool own = is_own_object(context, candidate, 0) &&
                   context.scoped.below(*candidate.element).is(kDsigNamespace, "Object");
  if (!own) return Refusal::not_supported("#id hedefi bu imzanın kendi ds:Object'i değil");
  // An Object with nothing but QualifyingProperties describes the signature, so covering it must
  // not pass for covering a document.
  if (!is_content_bearing(context.scoped.below(*candidate.element))) {
    return Refusal::not_supported(
        "enveloping Object içerik taşımıyor (yalnız QualifyingProperties)");
  }
  if (auto refused = compare_element_digest(reference, candidate)) return refused;
  // Overwritten by each further Object, while `embedded` keeps an entry for every one.
  coverage.covered_object = candidate.element;
  coverage.embedded.push_back(fmt::format("gömülü içerik (#{})", id));
  return std::nullopt;
}

std::optional<Refusal> verify_detached(const SignatureContext& context, const Scoped& reference,
                                       std::string_view uri, Coverage& coverage) {
  // Asked first, so absent content is reported as such even when the reference also has transforms
  // that are not supported.
  const auto content = context.resolver(uri);
  if (!content) {
    return Refusal::not_supported(fmt::format("harici referans içeriği sağlanmadı (URI={})", uri));
  }
  const auto transforms = transforms_of(reference);
  // The bytes are digested exactly as supplied. An absent or empty Transforms passes; one entry,
  // or a malformed list, gives the same refusal.
  if (!transforms || (*transforms && !(*transforms)->empty())) {
    return Refusal::not_supported("detached referans dönüşümü bu sürümde desteklenmiyor");
  }
  if (auto refused = require_digest_value(reference)) return refused;
  if (auto refused = compare_digest(reference, content->view())) return refused;
  // A Reference without a URI is recorded as an empty string, which later code can replace with a
  // readable label.
  coverage.detached.emplace_back(uri);
  return std::nullopt;
}

}  // namespace

// Matches a fragment and an ending, not a full URI, so the type passes with or without a version
// such as v1.3.2 before the '#'.
bool is_signed_properties_type(std::string_view type) {
  return type.find("uri.etsi.org/01903") != std::string_view::npos &&
         type.ends_with("#SignedProperties");
}

// A missing URI and an empty one differ: the first means detached content, the second the document
// that holds the signature.
std::optional<Refusal> verify_reference(const SignatureContext& context, const Scoped& reference,
                                        Coverage& coverage) {
  const auto written = reference.element->attr("URI");
  // Without a URI the application knows the content: the detached document,
  // which the resolver is asked for under the empty URI.
  if (!written) return verify_detached(context, reference, "", coverage);
  const std::string_view uri = *written;
  if (uri.empty()) return verify_whole_document(context, reference, coverage);
  if (uri.starts_with('#')) {
    const std::string_view id = uri.substr(1);
    const auto type = reference.element->attr("Type");
    // Type only selects the check. SignedProperties referenced without it go to the Object check
    // and are refused there, because the target is not an Object.
    if (type && is_signed_properties_type(*type)) {
      return verify_signed_properties(context, reference, id, coverage);
    }
    return verify_enveloping_object(context, reference, id, coverage);
  }
  return verify_detached(context, reference, uri, coverage);
}

}  // namespace kalvex::verify::xmldsig
