/*
 * Decodes, encodes, trims, splits and upper-cases UTF-8 text without a locale. Reading goes
 * through for_each_scalar, which takes one sequence at a time and hands its visitor the character
 * with its byte position. Trimming and splitting use those positions to return views into the
 * caller's text, so the text must outlive the results. Upper-casing looks in two constant tables,
 * first the one for expansions and then the one for runs.
 */
#include "core/appearance/unicode.hpp"

#include <algorithm>

#include "core/appearance/upper_case_table.hpp"

namespace kalvex::appearance {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::u32string to_upper_full(char32_t c) {
  const UpperExpansion* expansions_end = kUpperExpansions + kUpperExpansionCount;
  // Expansions are tried first, so a character listed there gets its full mapping even if a run
  // covers it too.
  const auto* expansion = std::find_if(kUpperExpansions, expansions_end,
                                       [c](const UpperExpansion& e) { return e.from == c; });
  if (expansion != expansions_end) {
    std::u32string out;
    for (char32_t u : expansion->to) {
      if (u != 0) out.push_back(u);
    }
    return out;
  }
  // Runs are sorted by their first character and do not overlap.
  const UpperRun* runs_end = kUpperRuns + kUpperRunCount;
  // Finds the first run that starts after c; the run before it is the sole candidate. If there is
  // none before it, c is below the whole table and maps to itself.
  const auto* run = std::upper_bound(kUpperRuns, runs_end, c,
                                     [](char32_t v, const UpperRun& r) { return v < r.first; });
  if (run != kUpperRuns) {
    --run;
    // With a run 0x101..0x12F of stride 2 and delta -1, 0x103 is 2 past the start and becomes
    // 0x102, while 0x102 is 1 past it and stays unchanged.
    if (c <= run->last && (c - run->first) % run->stride == 0) {
      return std::u32string(1, static_cast<char32_t>(static_cast<std::int64_t>(c) + run->delta));
    }
  }
  return std::u32string(1, c);
}

namespace {

// Length of the well-formed sequence at `s`, or 0.
std::size_t sequence(std::string_view s, std::size_t i, char32_t& out) {
  // Requires i < s.size(), as the lead byte is read without a check. `out` is written only on
  // success. Example: C4 B0 gives 4 from the lead, then 4 * 64 + 0x30 = 0x130.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char lead = b(0);
  std::size_t len;
  char32_t value, min;
  if (lead < 0x80) {
    out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    len = 2, value = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3, value = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4, value = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a truncated sequence.
  if (s.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b(k) & 0x3F);
  }
  // `min` rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates and values
  // above 0x10FFFF are not scalar values.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out = value;
  return len;
}

// Visits each scalar value with its byte offset and length.
template <class Visit>
void for_each_scalar(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    std::size_t len = sequence(text, i, c);
    // Advancing by one byte keeps the loop moving and resumes at the next byte, so a cut-off E2 82
    // yields two U+FFFD.
    if (len == 0) c = 0xFFFD, len = 1;
    visit(c, i, len);
    i += len;
  }
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  for_each_scalar(text, [&](char32_t c, std::size_t, std::size_t) { out.push_back(c); });
  return out;
}

// Expects a scalar value; a surrogate would come out as three bytes that sequence rejects. U+0130
// takes the two-byte branch and gives C4 B0.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string_view trim_white_space(std::string_view text) {
  // These start values make begin >= end hold when no visible character is found. For " ab " they
  // end as 1 and 3, giving a two-byte view.
  std::size_t begin = text.size(), end = 0;
  for_each_scalar(text, [&](char32_t c, std::size_t at, std::size_t len) {
    if (is_white_space(c)) return;
    begin = std::min(begin, at);
    end = at + len;
  });
  return begin >= end ? std::string_view{} : text.substr(begin, end - begin);
}

// An ill-formed byte reads as U+FFFD, which is not white space, so such text is not blank.
bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  bool in_piece = false;
  for_each_scalar(text, [&](char32_t c, std::size_t at, std::size_t) {
    if (is_white_space(c)) {
      // Only the first white space after a piece closes it; in "Ali  Kaya" the second space adds
      // nothing.
      if (in_piece) pieces.push_back(text.substr(start, at - start));
      in_piece = false;
    } else if (!in_piece) {
      start = at;
      in_piece = true;
    }
  });
  // Text that does not end in white space leaves its last piece open.
  if (in_piece) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace kalvex::appearance
