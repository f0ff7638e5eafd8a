#include "core/verify/pdf/discover.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "base/hex.hpp"
#include "core/verify/dss/parse_dss.hpp"
#include "core/verify/pdf/byte_ranges.hpp"
#include "core/verify/pdf/contents_window.hpp"
#include "core/verify/pdf/coverage.hpp"
#include "core/verify/pdf/signature_dictionary.hpp"

namespace kalvex::verify::pdf {
namespace {

std::optional<std::uint64_t> checked_sum(std::uint64_t a, std::uint64_t b) {
  if (a > std::numeric_limits<std::uint64_t>::max() - b) return std::nullopt;
  return a + b;
}

// The /Contents values of a file and what is known of each. Any number of
// /ByteRange arrays may name the same value, so each is decoded at most once
// and its bytes are shared; the values never overlap, so all of them
// together hold at most half the file.
class ContentsValues {
 public:
  explicit ContentsValues(std::string_view file)
      : file_(file),
        windows_(contents_windows(file)),
        doc_timestamps_(doc_timestamp_flags(file, windows_)),
        decoded_(windows_.size()) {}

  // The value whose '<' is at `start`. `windows_` are in file order, so a
  // crafted file with many arrays and many values costs a binary search per
  // array, not a pass over all.
  std::optional<std::size_t> at(std::uint64_t start) const {
    const auto it = std::ranges::lower_bound(windows_, start, {}, &ContentsWindow::start);
    if (it == windows_.end() || it->start != start) return std::nullopt;
    return static_cast<std::size_t>(it - windows_.begin());
  }

  const ContentsWindow& window(std::size_t index) const { return windows_[index]; }
  bool is_doc_timestamp(std::size_t index) const { return doc_timestamps_[index]; }

  // The hex digits decoded; null when they do not decode.
  const std::shared_ptr<const Bytes>& decoded(std::size_t index) {
    Decoded& value = decoded_[index];
    if (!value.tried) {
      value.tried = true;
      const ContentsWindow& w = windows_[index];
      if (auto bytes = hex::decode(file_.substr(w.start + 1, w.end - w.start - 1))) {
        value.bytes = std::make_shared<const Bytes>(std::move(*bytes));
      }
    }
    return value.bytes;
  }

 private:
  struct Decoded {
    bool tried = false;
    std::shared_ptr<const Bytes> bytes;
  };
  std::string_view file_;
  std::vector<ContentsWindow> windows_;
  std::vector<bool> doc_timestamps_;
  std::vector<Decoded> decoded_;
};

std::optional<SignatureInstance> pair(ByteView pdf, const std::array<std::uint64_t, 4>& range,
                                      ContentsValues& values) {
  const auto [a, b, c, d] = range;
  const auto first_end = checked_sum(a, b);
  const auto second_end = checked_sum(c, d);
  if (!first_end || !second_end) return std::nullopt;
  const std::optional<std::size_t> index = values.at(*first_end);
  if (!index) return std::nullopt;
  if (*first_end > pdf.size() || *second_end > pdf.size() || c < values.window(*index).end) {
    return std::nullopt;
  }
  const std::shared_ptr<const Bytes>& cms = values.decoded(*index);
  if (!cms) return std::nullopt;

  SignatureInstance instance;
  instance.byte_range = range;
  instance.cms_der = cms;
  instance.signed_content = {pdf.subspan(a, b), pdf.subspan(c, d)};
  instance.is_doc_timestamp = values.is_doc_timestamp(*index);
  return instance;
}

std::string count_note(std::size_t found) {
  std::string note = "Dosyada ";
  note += std::to_string(found);
  note += " imza bulundu; yalnızca ilk 100 imza doğrulandı.";
  return note;
}

}  // namespace

PdfSignatures discover_signatures(ByteView pdf) {
  const std::string_view file = as_text(pdf);
  ContentsValues values(file);
  std::vector<SignatureInstance> instances;
  for (const auto& range : find_byteranges(file)) {
    if (auto instance = pair(pdf, range, values)) instances.push_back(std::move(*instance));
  }
  PdfSignatures out;
  out.dss = dss::parse_dss(pdf);
  assign_coverage(instances, pdf, out.dss);
  out.found = instances.size();
  for (auto& instance : instances) {
    if (out.entries.size() == kMaxEntries) break;
    out.entries.emplace_back(std::move(instance));
  }
  if (out.found > kMaxEntries) out.note = count_note(out.found);
  return out;
}

}  // namespace kalvex::verify::pdf
