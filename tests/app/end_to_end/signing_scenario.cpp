/*
 * Prepares what the signing tests start from and helps them inspect the result. A small PDF is
 * written with fixed object numbers, and a running program is led to the point where the test
 * enters the PIN. Once the file is signed, the bytes appended to it are scanned for object
 * numbers, which tell the test which page the update touched.
 */
#include "tests/app/end_to_end/signing_scenario.hpp"

#include <regex>

#include "base/file.hpp"
#include "tests/app/end_to_end/page_steps.hpp"
#include "tests/support/pdf_builder.hpp"

namespace kalvex::testing {

namespace fs = std::filesystem;

fs::path SigningScenario::add_three_page_pdf(const std::string& name) const {
  // The order fixes the object numbers: catalog 1, page tree 2, pages 3 to 5, contents 6 to 8. For
  // example, page index 1 is object 4 and refers to contents 7.
  std::vector<std::string> bodies = {"<</Type/Catalog/Pages 2 0 R>>",
                                     "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3>>"};
  for (int page = 0; page < 3; ++page) {
    bodies.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents " +
                     std::to_string(6 + page) + " 0 R>>");
  }
  for (int page = 1; page <= 3; ++page) {
    const std::string text = "BT /F1 24 Tf 72 700 Td (Sayfa " + std::to_string(page) + ") Tj ET";
    bodies.push_back("<</Length " + std::to_string(text.size()) + ">>\nstream\n" + text +
                     "\nendstream");
  }
  const fs::path path = docs() / name;
  EXPECT_TRUE(file::write_all(path, as_bytes(build_pdf(bodies))));
  return path;
}

void SigningScenario::open_and_place(DrivenApp& app, const fs::path& source,
                                     const fs::path& output) const {
  // Queued before any dialog opens; the second answer waits until the caller signs and the save
  // dialog asks for it.
  answer_dialogs({source.string(), output.string()});
  app.wait_until_ready();
  WebDriver& page = app.page();
  steps::close_start_overlays(page);
  steps::sign_in(page, kEmail, kPassword);
  steps::open_document_from_menu(page, 3);
  steps::draw_field(page, 1);
  steps::choose_certificate(page, token_thumbprint());
}

std::vector<int> objects_in_update(const std::string& signed_text, std::size_t source_size) {
  std::vector<int> objects;
  // substr throws when the start lies past the end, so the clamp makes a file shorter than its
  // source give an empty list.
  const std::string update = signed_text.substr(std::min(source_size, signed_text.size()));
  static const std::regex object_start(R"((?:^|\n)(\d+) 0 obj)");
  for (auto it = std::sregex_iterator(update.begin(), update.end(), object_start);
       it != std::sregex_iterator(); ++it) {
    objects.push_back(std::stoi((*it)[1]));
  }
  return objects;
}

}  // namespace kalvex::testing
