/*
 * Checks the flags that tell which signature values belong to a document timestamp. A file is cut
 * into value windows by contents_windows and then judged twice: by doc_timestamp_flags and by a
 * slow reference that walks the brackets anew for each window. A table with hand-written answers
 * tests both of them, and random strings of brackets and names then compare one with the other.
 */
#include "core/verify/pdf/signature_dictionary.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kalvex::verify::pdf {
namespace {

// The dictionary rule walked the plain way, value by value: back to the
// nearest "<<" (or 512 bytes), forward to the ">>" that brings the depth to
// zero (or the end of the file).
bool walked_rule(std::string_view file, const ContentsWindow& w) {
  const auto names = [](std::string_view region) {
    return region.find("ETSI.RFC3161") != std::string_view::npos ||
           region.find("DocTimeStamp") != std::string_view::npos;
  };
  std::string_view head;
  // The search starts two bytes before the value, so the value's own '<' cannot form part of the
  // match. The test of w.start keeps the unsigned subtraction from wrapping.
  const std::size_t open = w.start >= 2 ? file.rfind("<<", w.start - 2) : std::string_view::npos;
  if (open != std::string_view::npos) {
    head = file.substr(open, w.start - open);
  } else {
    const std::size_t from = w.start < 512 ? 0 : w.start - 512;
    head = file.substr(from, w.start - from);
  }
  // Stands as it is when no closing pair brings the depth to zero.
  std::string_view tail = file.substr(w.end);
  // The value already sits inside one open dictionary. For "<</Contents <00> /A<</B<<>>>>
  // /DocTimeStamp>>" the depth goes 1, 2, 3, 2, 1 and reaches 0 only behind the name.
  int depth = 1;
  for (std::size_t i = w.end + 1; i + 1 < file.size();) {
    if (file[i] == file[i + 1] && (file[i] == '>' || file[i] == '<')) {
      depth += file[i] == '<' ? 1 : -1;
      if (depth == 0) {
        tail = file.substr(w.end, i - w.end);
        break;
      }
      // A pair is consumed whole, so three '<' in a row count as one opening and a single bracket.
      i += 2;
    } else {
      ++i;
    }
  }
  return names(head) || names(tail);
}

std::vector<bool> walked(std::string_view file) {
  std::vector<bool> flags;
  for (const ContentsWindow& w : contents_windows(file)) flags.push_back(walked_rule(file, w));
  return flags;
}

TEST(DocTimestampFlags, FindTheNameInTheHeadOrTheTailOfEachDictionary) {
  struct Case {
    std::string name;
    std::string file;
    std::vector<bool> flags;
  };
  const Case cases[] = {
      {"named before the value", "<</Type/DocTimeStamp /Contents <00>>>", {true}},
      {"named after the value", "<</Contents <00> /SubFilter/ETSI.RFC3161>>", {true}},
      {"named behind a nested dictionary", "<</Contents <00> /A<</B<<>>>> /DocTimeStamp>>", {true}},
      {"named after the dictionary closes", "<</Contents <00>>> /DocTimeStamp", {false}},
      {"a single '>' after the value", "<</Contents <00>> /DocTimeStamp>>", {true}},
      {"three '>' after the value close it at once", "<</Contents <00>>>>/DocTimeStamp>>", {false}},
      {"named in the previous dictionary only",
       "<</DocTimeStamp>> <</Contents <00>>> <</Contents <00>>>",
       {false, false}},
      {"never closed: the tail runs to the end", "<</Contents <00> /X <</ETSI.RFC3161", {true}},
      {"no \"<<\" before: the head is the 512 bytes before the value",
       "/DocTimeStamp" + std::string(490, ' ') + "/Contents <00>>>",
       {true}},
      {"no \"<<\" before and the name one byte further back",
       "/DocTimeStamp" + std::string(491, ' ') + "/Contents <00>>>",
       {false}},
      {"two values in one dictionary",
       "<</Contents <00> /Contents <11> /DocTimeStamp>> <</Contents <22>>>",
       {true, true, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doc_timestamp_flags(c.file, contents_windows(c.file)), c.flags) << c.name;
    // Checks the reference against the same answers, since the random test below relies on it.
    EXPECT_EQ(walked(c.file), c.flags) << c.name;
  }
}

// The one-pass scan agrees with the plain walk on bracket soup, where the
// pairing of runs of '<' and '>' decides where a dictionary closes.
TEST(DocTimestampFlags, AgreeWithTheWalkOnRandomBrackets) {
  // The pieces join into runs of odd and even length, where counting pairs from another position
  // can give another depth.
  const std::string_view pieces[] = {"<",
                                     ">",
                                     "<<",
                                     ">>",
                                     " ",
                                     "/Contents <",
                                     "00",
                                     "ETSI.RFC3161",
                                     "DocTimeStamp",
                                     "/Contents <>",
                                     ">>>",
                                     "<<<",
                                     "x"};
  // A fixed seed repeats the same strings on each run with the same standard library.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> length(1, 120);
  for (int round = 0; round < 20000; ++round) {
    std::string file;
    for (std::size_t n = length(random); n > 0; --n) file += pieces[pick(random)];
    ASSERT_EQ(doc_timestamp_flags(file, contents_windows(file)), walked(file)) << file;
  }
}

}  // namespace
}  // namespace kalvex::verify::pdf
