#include "core/verify/pdf/scan.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "base/hex.hpp"
#include "base/mapped_pages.hpp"
#include "core/verify/pdf/signature_dictionary.hpp"
#include "core/verify/pdf/signature_keys.hpp"
#include "platform/asn1/ber.hpp"
#include "platform/asn1/leading_length.hpp"

namespace kalvex::verify::pdf {
namespace {

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kIndefinite = 0x80;

std::optional<std::uint64_t> checked_sum(std::uint64_t a, std::uint64_t b) {
  if (a > std::numeric_limits<std::uint64_t>::max() - b) return std::nullopt;
  return a + b;
}

// The length a leading element declares: by its header, or for an
// indefinite length (BER) up to its end-of-contents octets.
std::optional<std::size_t> declared_length(const Bytes& value) {
  if (value.size() < 2 || value[1] != kIndefinite) return asn1::leading_tlv_length(value);
  const auto length = asn1::ber_element_length(value);
  return length ? std::optional(*length) : std::nullopt;
}

// A SEQUENCE, then zero bytes only: nothing can hide behind the CMS.
bool der_then_zeros(const Bytes& value) {
  const auto length = declared_length(value);
  if (value.empty() || value[0] != kSequence || !length || *length > value.size()) return false;
  return std::all_of(value.begin() + static_cast<std::ptrdiff_t>(*length), value.end(),
                     [](std::uint8_t byte) { return byte == 0; });
}

// The /Contents values of a file and what is known of each. Any number of
// /ByteRange arrays may name the same value, so each is decoded at most once
// and its bytes are shared; the values never overlap, so all of them
// together hold at most half the file.
class ContentsValues {
 public:
  ContentsValues(std::string_view file, std::vector<ContentsWindow> windows)
      : file_(file),
        windows_(std::move(windows)),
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

  // Whether the decoded value holds a CMS and zeros only; asked once per
  // value, however many arrays name it.
  bool holds_der_then_zeros(std::size_t index) {
    Decoded& value = decoded_[index];
    if (!value.der_then_zeros) value.der_then_zeros = value.bytes && der_then_zeros(*value.bytes);
    return *value.der_then_zeros;
  }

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
    std::optional<bool> der_then_zeros;
  };
  std::string_view file_;
  std::vector<ContentsWindow> windows_;
  std::vector<bool> doc_timestamps_;
  std::vector<Decoded> decoded_;
};

// The bytes before `end` close a file: "%%EOF", then CR, LF, CR LF or nothing.
bool ends_at_eof(std::string_view file, std::uint64_t end) {
  std::string_view head = file.substr(0, end);
  if (head.ends_with("\r\n")) {
    head.remove_suffix(2);
  } else if (head.ends_with('\n') || head.ends_with('\r')) {
    head.remove_suffix(1);
  }
  return head.ends_with("%%EOF");
}

std::optional<ScannedSignature> pair(std::string_view file,
                                     const std::array<std::uint64_t, 4>& range,
                                     ContentsValues& values) {
  const auto [a, b, c, d] = range;
  const auto first_end = checked_sum(a, b);
  const auto second_end = checked_sum(c, d);
  if (!first_end || !second_end) return std::nullopt;
  const std::optional<std::size_t> index = values.at(*first_end);
  if (!index) return std::nullopt;
  const ContentsWindow& window = values.window(*index);
  if (*first_end > file.size() || *second_end > file.size() || c < window.end) {
    return std::nullopt;
  }
  const std::shared_ptr<const Bytes>& contents = values.decoded(*index);
  if (!contents) return std::nullopt;
  ScannedSignature found;
  found.byte_range = range;
  found.window = *index;
  found.contents = contents;
  found.well_formed = a == 0 && c == window.end + 1 && ends_at_eof(file, *second_end) &&
                      values.holds_der_then_zeros(*index);
  found.is_doc_timestamp = values.is_doc_timestamp(*index);
  return found;
}

}  // namespace

std::vector<ScannedSignature> scan_signatures(ByteView pdf) {
  const std::string_view file = as_text(pdf);
  SignatureKeys keys = find_signature_keys(file);
  // What the walk's look-ahead left resident; the values are read again below.
  file::release_pages(pdf);
  ContentsValues values(file, std::move(keys.contents));
  std::vector<ScannedSignature> found;
  std::set<std::pair<std::array<std::uint64_t, 4>, std::size_t>> seen;
  for (const auto& range : keys.byte_ranges) {
    auto signature = pair(file, range, values);
    if (signature && seen.insert({range, signature->window}).second) {
      found.push_back(std::move(*signature));
    }
  }
  return found;
}

}  // namespace kalvex::verify::pdf
