#pragma once

#include <filesystem>
#include <string>

namespace kalvex::testing {

// A one-page PDF with an /Info dictionary whose /Title is `title_token`
// written as it stands ("(Rapor)", "<FEFF0041>"), or without /Info when empty.
std::string one_page_pdf(const std::string& title_token = "", int pages = 1);

// A small folder of PDFs as users keep them, for scans and runs:
//   a.PDF           one page, title "Alfa" in UTF-16
//   b.pdf           two pages, a title of blanks only
//   Zeta.pdf        one page, title "é" as the single byte E9
//   c.txt           no PDF
//   bozuk.pdf       damaged: no PDF inside
//   parolali.pdf    encrypted with an empty user password
//   hatali/d.pdf    an earlier run's failure copy
//   alt/e.pdf       one page, no /Info
//   alt/<FF FE>.pdf a name that is not UTF-8
//   alt/yukari      a link back to the top folder
struct PdfTree {
  std::filesystem::path root;
  std::filesystem::path non_utf8;  // alt/<FF FE>.pdf
};

PdfTree make_pdf_tree(const std::filesystem::path& root);

}  // namespace kalvex::testing
