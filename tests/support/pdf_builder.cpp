/*
 * Assembles a PDF as one string, noting the byte offset of each object as it is appended so that
 * the cross-reference table can point back at it.
 */
#include "tests/support/pdf_builder.hpp"

#include <cstdio>

namespace kalvex::testing {

std::string build_pdf(const std::vector<std::string>& bodies, const std::string& trailer_extra,
                      std::size_t size) {
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref_at = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char row[32];
    // An entry has to be 20 bytes long, trailing space and newline included. The first object
    // follows the 9-byte header, so its row starts with 0000000009.
    std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
    out += row;
  }
  out += "trailer\n<</Size " + std::to_string(size ? size : bodies.size() + 1) + "/Root 1 0 R" +
         trailer_extra + ">>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return out;
}

}  // namespace kalvex::testing
