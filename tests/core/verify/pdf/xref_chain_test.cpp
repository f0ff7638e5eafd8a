/*
 * Builds PDF files in memory one revision at a time and checks what is read from their
 * cross-reference sections. The builder appends objects, a section and a startxref, links each
 * section to the one before through /Prev, and keeps the length after each revision. Since
 * revisions only append, the bytes up to such a length are the file as it stood then, so parsing
 * that prefix gives the expected answer for the chain read once from the whole file. The same
 * builder makes files the chain must refuse and files with a replaced validation store.
 */
#include "core/verify/pdf/xref_chain.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/verify/pdf/later_validation_data.hpp"
#include "core/verify/pdf/revision_changes.hpp"

namespace kalvex::verify::pdf {
namespace {

namespace doc = kalvex::pdf;

enum class Form { Table, Stream };

// A file written revision by revision: each revision writes its objects and
// one cross-reference section, a classic table or an unfiltered stream.
class RevisedFile {
 public:
  // Adds a revision; `trailer_extra` goes into its trailer (or stream
  // dictionary) after /Size, /Root and /Prev.
  void add(const std::map<std::uint32_t, std::string>& objects, Form form,
           const std::string& trailer_extra = "") {
    std::map<std::uint32_t, std::size_t> offsets;
    for (const auto& [number, body] : objects) {
      offsets[number] = bytes_.size();
      bytes_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
      // One past the highest number used in any revision so far, as /Size wants it; it does not
      // shrink when a later revision writes only low numbers.
      size_ = std::max<std::uint32_t>(size_, number + 1);
    }
    const std::size_t section = bytes_.size();
    // prev_text() has to run before prev_ is overwritten below, or the section would name itself
    // as its predecessor. The extra text goes last, so a case's own /Prev stands after the one
    // written here.
    std::string trailer = "/Root 1 0 R" + prev_text() + trailer_extra;
    if (form == Form::Table) {
      bytes_ += "xref\n0 1\n0000000000 65535 f \n";
      for (const auto& [number, offset] : offsets) {
        char line[40];
        std::snprintf(line, sizeof line, "%u 1\n%010zu 00000 n \n", number, offset);
        bytes_ += line;
      }
      bytes_ += "trailer\n<< /Size " + std::to_string(size_) + " " + trailer + " >>\n";
    } else {
      // The stream is an object too: it takes the next free number and lists itself. After objects
      // 1 to 3 that is number 4, with /Size 5 and four rows.
      const std::uint32_t self = size_++;
      offsets[self] = section;
      std::string rows;
      std::string index;
      for (const auto& [number, offset] : offsets) {
        // Seven bytes a row to match /W [1 4 2]: type 1 for an object in use, the offset with its
        // high byte first, and generation 0. Offset 300 gives 01 00 00 01 2C 00 00.
        rows += '\x01';
        for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>(offset >> shift);
        rows += std::string(2, '\0');
        index += std::to_string(number) + " 1 ";
      }
      bytes_ += std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size_) +
                " /W [1 4 2] /Index [" + index + "] /Length " + std::to_string(rows.size()) + " " +
                trailer + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    }
    bytes_ += "startxref\n" + std::to_string(section) + "\n%%EOF\n";
    prev_ = section;
    ends_.push_back(bytes_.size());
  }

  // A view into the builder's own string, so take it again after a further add(), which may move
  // the bytes.
  ByteView bytes() const { return as_bytes(bytes_); }
  const std::vector<std::uint64_t>& ends() const { return ends_; }

 private:
  std::string prev_text() const {
    return prev_ ? " /Prev " + std::to_string(*prev_) : std::string();
  }

  std::string bytes_ = "%PDF-1.7\n";
  std::uint32_t size_ = 1;
  std::optional<std::size_t> prev_;
  std::vector<std::uint64_t> ends_;
};

constexpr const char* kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
constexpr const char* kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
constexpr const char* kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";

RevisedFile base(Form form) {
  RevisedFile file;
  file.add({{1, kCatalog}, {2, kPages}, {3, kPage}}, form);
  return file;
}

doc::Document load(ByteView bytes) {
  auto document = doc::Document::parse_borrowed(bytes, doc::ObjectRepair::Refused);
  EXPECT_TRUE(document) << (document ? "" : document.error().text);
  return std::move(*document);
}

TEST(XrefChain, GivesEachRevisionTheEntriesItLoadsWith) {
  const std::vector<std::vector<Form>> cases = {
      {Form::Table, Form::Table, Form::Table},
      {Form::Stream, Form::Stream, Form::Stream},
      {Form::Table, Form::Stream, Form::Table, Form::Stream},
  };
  for (const auto& forms : cases) {
    RevisedFile file = base(forms[0]);
    for (std::size_t k = 1; k < forms.size(); ++k) {
      // Numbers 110, 120 and 130 leave room for the stream objects, which take 111, 121 or 131,
      // and stay below the 140 checked further down.
      const auto n = static_cast<std::uint32_t>(100 + 10 * k);
      // A new object, and the page written again: the older entry goes.
      file.add({{3, "<< /Type /Page /Parent 2 0 R /Rotate " + std::to_string(90 * k) + " >>"},
                {n, "<< /Revision " + std::to_string(k) + " >>"}},
               forms[k]);
    }
    const doc::Document whole = load(file.bytes());
    const auto chain = XrefChain::read(file.bytes(), whole);
    ASSERT_TRUE(chain) << forms.size();
    for (std::uint64_t end : file.ends()) {
      const doc::Document then = load(file.bytes().first(end));
      const auto revision = chain->revision_at(end);
      ASSERT_TRUE(revision) << end;
      // The range takes in object 0 and the gaps between the numbers used, so an entry the chain
      // has and the shorter file lacks fails too.
      for (std::uint32_t number = 0; number < 140; ++number) {
        const auto expected = entries_of(then.xref(), number);
        const auto entry = chain->entry(number, *revision);
        ASSERT_EQ(entry.has_value(), !expected.empty()) << end << " " << number;
        if (entry) {
          EXPECT_EQ(*entry, expected.back()) << end << " " << number;
        }
      }
    }
    // The header is nine bytes long, so this offset lies before the first object.
    EXPECT_FALSE(chain->revision_at(9)) << "no startxref yet";
  }
}

// Forms the chain does not read: the revisions are then loaded one by one.
TEST(XrefChain, ReadsNoChainOutsideThePlainForm) {
  struct Case {
    const char* name;
    std::map<std::uint32_t, std::string> objects;
    std::string trailer_extra;
  };
  const Case cases[] = {
      {"a hybrid section", {{4, "<< >>"}}, " /XRefStm 9"},
      {"a /Prev that is not an offset", {{4, "<< >>"}}, " /Prev (x)"},
  };
  for (const Case& c : cases) {
    RevisedFile file = base(Form::Table);
    file.add(c.objects, Form::Table, c.trailer_extra);
    // The file must still load as a document; only the chain declines it.
    const doc::Document whole = load(file.bytes());
    EXPECT_FALSE(XrefChain::read(file.bytes(), whole)) << c.name;
  }
  // A free entry for an object in use, and an object of generation 1.
  for (const char* edit : {"00000 f \n", "00001 n \n"}) {
    RevisedFile file = base(Form::Table);
    file.add({{4, "<< >>"}}, Form::Table);
    std::string bytes(as_text(file.bytes()));
    // The last entry is object 4's, the only object of the second revision. Each replacement is as
    // long as the text it replaces, so the recorded offsets and startxref still hold.
    const std::size_t line = bytes.rfind("00000 n \n");
    bytes.replace(line, 9, edit);
    if (std::string(edit) == "00001 n \n") bytes.replace(bytes.rfind("4 0 obj"), 7, "4 1 obj");
    const doc::Document whole = load(as_bytes(bytes));
    EXPECT_FALSE(XrefChain::read(as_bytes(bytes), whole)) << edit;
  }
}

// A store a later store replaced: its objects count as validation data of
// the revision that had it, for signatures before that revision only, and
// only while the whole file still places them where that revision did.
TEST(LaterValidationData, NamesTheStoresOfLaterRevisionsWhereTheyStillAre) {
  for (Form form : {Form::Table, Form::Stream}) {
    RevisedFile file = base(form);
    file.add({{1, "<< /Type /Catalog /Pages 2 0 R /DSS 20 0 R >>"},
              {20, "<< /Certs [21 0 R 22 0 R] /VRI 23 0 R >>"},
              {21, "<< /Length 1 >>\nstream\na\nendstream"},
              {22, "<< /Length 1 >>\nstream\nb\nendstream"},
              {23, "<< /ABCD << /Cert [21 0 R] >> >>"}},
             form);
    // The next store keeps 21, writes 22 again and drops the rest.
    file.add({{1, "<< /Type /Catalog /Pages 2 0 R /DSS 30 0 R >>"},
              {30, "<< /Certs [21 0 R 22 0 R] >>"},
              {22, "<< /Length 1 >>\nstream\nc\nendstream"}},
             form);
    const doc::Document whole = load(file.bytes());
    const auto& ends = file.ends();
    const LaterValidationData data(file.bytes(), whole, ends);
    // These were written in the second revision and sit at the same offsets in the whole file. A
    // signature ending at ends[0] comes before them; one ending at ends[1] already has them in its
    // revision.
    for (std::uint32_t number : {20u, 21u, 23u}) {
      EXPECT_TRUE(data.after(number, ends[0])) << number;
      EXPECT_FALSE(data.after(number, ends[1])) << number;
    }
    // The third revision wrote 22 again, so the whole file's entry points elsewhere than the
    // second revision's did.
    EXPECT_FALSE(data.after(22, ends[0])) << "moved since";
    EXPECT_FALSE(data.after(30, ends[0])) << "the whole file's own store";
  }
}

}  // namespace
}  // namespace kalvex::verify::pdf
