#include "core/verify/pdf/coverage.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace kalvex::verify::pdf {
namespace {

std::uint64_t range_end(const SignatureInstance& s) { return s.byte_range[2] + s.byte_range[3]; }

bool followed_by_store(ByteView pdf, std::uint64_t end, const dss::DssMaterial& dss) {
  const std::string_view rest = as_text(pdf.subspan(end));
  if (rest.size() < 4 || rest.find("/DSS") == std::string_view::npos) return false;
  return dss::has_usable_item(dss);
}

}  // namespace

void assign_coverage(std::vector<SignatureInstance>& instances, ByteView pdf,
                     const dss::DssMaterial& dss) {
  if (instances.empty()) return;
  const std::uint64_t furthest = range_end(*std::ranges::max_element(
      instances, {}, [](const SignatureInstance& s) { return range_end(s); }));
  std::optional<bool> store_follows;  // asked once, for every furthest signature
  for (SignatureInstance& s : instances) {
    const std::uint64_t end = range_end(s);
    if (end == pdf.size()) {
      s.coverage = Coverage::CoversEof;
    } else if (end < furthest) {
      s.coverage = Coverage::Superseded;
    } else {
      if (!store_follows) store_follows = followed_by_store(pdf, end, dss);
      s.coverage = *store_follows ? Coverage::LtvRevision : Coverage::UnmanagedChange;
    }
  }
}

}  // namespace kalvex::verify::pdf
