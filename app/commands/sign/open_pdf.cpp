/*
 * Turns a chosen PDF into one JSON reply holding its path, its Base64 content and its page
 * measurements. A given path skips the dialog; otherwise the dialog's answer decides between an
 * error, "null" and a path. Reading and probing both succeed before any reply text is built.
 */
#include "app/commands/sign/open_pdf.hpp"

#include "app/commands/sign/pdf_file.hpp"
#include "app/commands/sign/probe_pdf_pages.hpp"
#include "base/base64.hpp"
#include "base/json_emitter.hpp"

namespace kalvex::commands::sign {
namespace {

std::string pages_json(const std::vector<OpenPdfPage>& pages) {
  json::Emitter out(json::Emitter::Style::Compact);
  out.begin_array();
  for (const OpenPdfPage& p : pages) {
    out.begin_object();
    out.key("wm");
    out.number(p.wm);
    out.key("hm");
    out.number(p.hm);
    out.key("rotate");
    out.integer(p.rotate);
    out.key("llx");
    out.number(p.llx);
    out.key("lly");
    out.number(p.lly);
    out.key("base_width");
    out.number(p.base_width);
    out.key("base_height");
    out.number(p.base_height);
    out.end_object();
  }
  out.end_array();
  return out.take();
}

std::string string_json(std::string_view text) {
  json::Emitter out(json::Emitter::Style::Compact);
  out.string(text);
  return out.take();
}

}  // namespace

std::expected<std::string, std::string> open_pdf(const std::optional<std::string>& path,
                                                 const OpenPdfDialog& dialog) {
  std::filesystem::path chosen;
  if (path) {
    chosen = *path;
  } else {
    auto answer = dialog();
    if (!answer) return std::unexpected(std::move(answer.error()));
    if (!*answer) return std::string("null");
    chosen = std::move(**answer);
  }
  auto bytes = read_pdf_file(chosen);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto pages = probe_pdf_pages(*bytes);
  if (!pages) return std::unexpected(std::move(pages.error()));

  // The file's Base64 is written straight into the reply text and the bytes
  // are freed as soon as it is, so a large file is held about twice at most.
  std::string head = R"({"path":)";
  // The path goes through the emitter because it may hold characters that JSON must escape; Base64
  // has none, so it is appended raw between quotes.
  head += string_json(display_path(chosen));
  head += R"(,"bytes_base64":")";
  std::string tail = R"(","pages":)";
  tail += pages_json(*pages);
  tail += '}';
  std::string reply;
  // Base64 turns each started group of 3 bytes into 4 characters: 10 bytes give (10 + 2) / 3 * 4 =
  // 16. Reserving the full length avoids regrowing, which would briefly hold two copies of the
  // text.
  reply.reserve(head.size() + (bytes->size() + 2) / 3 * 4 + tail.size());
  reply += head;
  base64::append_encoded(reply, *bytes);
  // Swapping with an empty temporary gives up the allocation itself, which clear() would keep.
  Bytes().swap(*bytes);
  reply += tail;
  return reply;
}

}  // namespace kalvex::commands::sign
