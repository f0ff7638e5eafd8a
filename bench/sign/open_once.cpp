// open_once: one open_pdf of IN.pdf up to its reply text, for the peak
// memory under /usr/bin/time -v. Prints the reply's length.
#include <cstdio>

#include "app/commands/sign/open_pdf.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: open_once IN.pdf\n", stderr);
    return 2;
  }
  const auto reply = kalvex::commands::sign::open_pdf(std::string(argv[1]), nullptr);
  if (!reply) {
    std::fprintf(stderr, "open_once: %s\n", reply.error().c_str());
    return 1;
  }
  std::printf("%zu\n", reply->size());
  return 0;
}
