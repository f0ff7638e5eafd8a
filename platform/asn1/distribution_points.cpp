/*
 * Collects the names of a certificate's CRL distribution points, as views into its bytes, by
 * walking the extension's list and passing each point's [0] wrapper to
 * read_distribution_point_name.
 */
#include "platform/asn1/distribution_points.hpp"

namespace kalvex::asn1 {
namespace {

constexpr std::string_view kCrlDistributionPoints = "2.5.29.31";

}  // namespace

std::optional<DistributionPointName> read_distribution_point_name(const Element& wrapper) {
  auto choice = read_one(wrapper.content);
  if (!choice) return std::nullopt;
  DistributionPointName name;
  // The name is a choice: A1 is the relative form, kept as a whole element, and A0 holds a list of
  // general names; other tags give none.
  if (choice->tag == tag::context(1)) {
    name.relative = *choice;
    return name;
  }
  if (choice->tag != tag::context(0)) return std::nullopt;
  Reader general_names(choice->content);
  while (!general_names.at_end()) {
    auto general_name = general_names.next();
    if (!general_name) return std::nullopt;
    name.full_name.push_back(*general_name);
  }
  return name;
}

std::vector<DistributionPointName> crl_distribution_points(const CertificateFields& cert) {
  std::vector<DistributionPointName> points;
  const auto extension = find_extension(cert, kCrlDistributionPoints);
  if (!extension) return points;
  auto list = read_one(extension->value);
  if (!list || list->tag != tag::kSequence) return points;
  Reader members(list->content);
  while (!members.at_end()) {
    auto point = members.next(tag::kSequence);
    if (!point) break;
    Reader fields(point->content);
    const auto wrapper = fields.next_if(tag::context(0));  // distributionPoint
    // A point may carry other fields but no name; it is skipped without ending the walk.
    if (!wrapper) continue;
    auto name = read_distribution_point_name(*wrapper);
    if (!name) break;
    points.push_back(std::move(*name));
  }
  return points;
}

}  // namespace kalvex::asn1
