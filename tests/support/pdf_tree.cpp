/*
 * Builds small PDFs in memory and lays out a folder of PDFs and other entries on disk.
 * one_page_pdf only composes object bodies and leaves offsets and the trailer to build_pdf;
 * make_pdf_tree stores the results through write. A failing step throws, so a tree that is
 * returned is complete.
 */
#include "tests/support/pdf_tree.hpp"

#include <stdexcept>

#include "base/file.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pdf_builder.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  if (!file::write_all(path, as_bytes(content))) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace

std::string one_page_pdf(const std::string& title_token, int pages) {
  std::string kids;
  // The second slot stays empty until the loop has gathered /Kids; it must remain object 2, which
  // the catalog and the pages refer to.
  std::vector<std::string> bodies = {"<</Type/Catalog/Pages 2 0 R>>", ""};
  for (int i = 0; i < pages; ++i) {
    // Taken before the push, so the first page is object 3 and a second one 4: "3 0 R 4 0 R ".
    kids += std::to_string(bodies.size() + 1) + " 0 R ";
    bodies.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
  }
  bodies[1] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages) + ">>";
  if (title_token.empty()) return build_pdf(bodies);
  bodies.push_back("<</Title" + title_token + ">>");
  return build_pdf(bodies, "/Info " + std::to_string(bodies.size()) + " 0 R");
}

PdfTree make_pdf_tree(const fs::path& root) {
  PdfTree tree{root, root / "alt" / "\xFF\xFE.pdf"};
  write(root / "a.PDF", one_page_pdf("<FEFF0041006C00660061>"));
  write(root / "b.pdf", one_page_pdf("(   )", 2));
  write(root / "Zeta.pdf", one_page_pdf("(\xE9)"));
  write(root / "c.txt", "not a pdf\n");
  write(root / "bozuk.pdf", "%PDF-1.7\nthis file was cut short");
  // copy_file makes no folders and throws if the target exists: root must be there already, which
  // the writes above ensure, and hold no earlier tree.
  fs::copy_file(pdf_fixtures() / "encrypted.pdf", root / "parolali.pdf");
  write(root / "hatali" / "d.pdf", one_page_pdf());
  write(root / "alt" / "e.pdf", one_page_pdf());
  write(tree.non_utf8, one_page_pdf());
  // The target is resolved from alt, where the link lies, so it leads to root and closes a cycle
  // for a scan that follows links.
  fs::create_directory_symlink("..", root / "alt" / "yukari");
  return tree;
}

}  // namespace kalvex::testing
