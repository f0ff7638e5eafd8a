/*
 * Looks for a reason why a CRL does not give the leaf's full status, and returns it as text for
 * the caller's log, with nullopt meaning that none was found. The list's own extensions are
 * examined first and those of the revoked entries second, and the first reason found ends the
 * search. Extensions that do not parse are themselves a reason, so unreadable input leads to
 * refusal.
 */
#include "core/verify/revocation/crl_scope.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/hex.hpp"
#include "platform/asn1/distribution_points.hpp"
#include "platform/asn1/extensions.hpp"
#include "platform/asn1/oid_match.hpp"

namespace kalvex::verify::revocation {
namespace {

namespace tag = asn1::tag;
using asn1::Element;

constexpr std::string_view kDeltaCrlIndicator = "2.5.29.27";
constexpr std::string_view kIssuingDistributionPoint = "2.5.29.28";

// A flag left out counts as false, as does one whose content is not exactly one octet; any nonzero
// octet is true.
bool boolean_true(const std::optional<Element>& flag) {
  return flag && flag->content.size() == 1 && flag->content[0] != 0;
}

bool same_element(const Element& a, const Element& b) {
  return std::ranges::equal(a.whole, b.whole);
}

// Whether one of the leaf's distribution points has a name the CRL's point
// has: a GeneralName of both fullNames, or the same relative name.
bool leaf_lists_point(const asn1::DistributionPointName& point,
                      const asn1::CertificateFields& leaf) {
  // For a leaf without distribution points the loop has nothing to visit, so a CRL that names a
  // point is refused.
  for (const asn1::DistributionPointName& listed : asn1::crl_distribution_points(leaf)) {
    // Relative names are compared as they stand, without joining them to an issuer name.
    if (point.relative && listed.relative && same_element(*point.relative, *listed.relative)) {
      return true;
    }
    for (const Element& name : point.full_name) {
      if (std::ranges::any_of(listed.full_name,
                              [&](const Element& other) { return same_element(name, other); })) {
        return true;
      }
    }
  }
  return false;
}

// IssuingDistributionPoint: distributionPoint [0], onlyContainsUserCerts [1],
// onlyContainsCACerts [2], onlySomeReasons [3], indirectCRL [4],
// onlyContainsAttributeCerts [5].
std::optional<std::string> idp_scope(ByteView value, const asn1::CertificateFields& leaf) {
  auto sequence = asn1::read_one(value);
  if (!sequence || sequence->tag != tag::kSequence) {
    return "its issuingDistributionPoint does not read";
  }
  asn1::Reader fields(sequence->content);
  const auto point = fields.next_if(tag::context(0));
  // onlyContainsUserCerts is no ground for refusal here, but it must be read past to reach the
  // fields behind it.
  fields.next_if(tag::context_primitive(1));
  const auto only_ca = fields.next_if(tag::context_primitive(2));
  const auto some_reasons = fields.next_if(tag::context_primitive(3));
  const auto indirect = fields.next_if(tag::context_primitive(4));
  const auto only_attribute = fields.next_if(tag::context_primitive(5));
  // The optional fields are taken in tag order, so an unknown or misplaced one stays unread. With
  // [4] before [2], the read of [2] finds [4] and takes nothing, [4] is then taken, and the
  // leftover [2] fails this check.
  if (!fields.at_end()) return "its issuingDistributionPoint does not read";
  if (boolean_true(only_ca)) return "it is scoped to CA certificates only (onlyContainsCACerts)";
  if (boolean_true(only_attribute)) {
    return "it is scoped to attribute certificates only (onlyContainsAttributeCerts)";
  }
  // Presence alone is enough, as this field is a set of reason bits and not a flag.
  if (some_reasons) return "it covers some revocation reasons only (onlySomeReasons)";
  if (boolean_true(indirect)) return "it is an indirect CRL (indirectCRL)";
  if (point) {
    const auto name = asn1::read_distribution_point_name(*point);
    if (!name) return "its issuingDistributionPoint does not read";
    if (!leaf_lists_point(*name, leaf)) {
      return "its issuingDistributionPoint names a distribution point the leaf's "
             "cRLDistributionPoints do not list";
    }
  }
  return std::nullopt;
}

std::string oid_label(ByteView oid) { return asn1::oid_text(oid).value_or("?"); }

std::optional<std::string> list_scope(const CertificateList& crl,
                                      const asn1::CertificateFields& leaf) {
  const auto extensions = asn1::read_extensions(crl.extensions);
  if (!extensions) return "its crlExtensions do not read";
  for (const asn1::ExtensionEntry& extension : *extensions) {
    // Refused whether or not it is marked critical: a delta lists only changes against a base CRL,
    // so the leaf's absence from it proves nothing.
    if (asn1::oid_is(extension.oid, kDeltaCrlIndicator)) {
      return "it is a delta CRL (deltaCRLIndicator)";
    }
    if (asn1::oid_is(extension.oid, kIssuingDistributionPoint)) {
      // An acceptable point lets the loop go on, and since it is handled in this branch, its
      // critical mark is no obstacle.
      if (auto scope = idp_scope(extension.value, leaf)) return scope;
    } else if (extension.critical) {
      return fmt::format("it carries an unknown critical extension oid={}",
                         oid_label(extension.oid));
    }
  }
  return std::nullopt;
}

std::optional<std::string> entry_scope(const CertificateList& crl) {
  for (const RevokedEntry& entry : crl.revoked) {
    const auto extensions = asn1::read_extensions(entry.extensions);
    if (!extensions) {
      return fmt::format("the entry for serial {} has extensions that do not read",
                         hex::encode(entry.serial));
    }
    for (const asn1::ExtensionEntry& extension : *extensions) {
      // The entry may belong to another serial and still disqualifies the whole CRL, because a
      // critical extension that is not processed can change what an entry means. Noncritical ones
      // are ignored.
      if (extension.critical) {
        return fmt::format("the entry for serial {} carries a critical extension oid={}",
                           hex::encode(entry.serial), oid_label(extension.oid));
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> incomplete_for_leaf(const CertificateList& crl,
                                               const asn1::CertificateFields& leaf) {
  if (auto scope = list_scope(crl, leaf)) return scope;
  return entry_scope(crl);
}

}  // namespace kalvex::verify::revocation
