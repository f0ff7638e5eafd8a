/*
 * Streams the body of a GET into a file piece by piece. write_piece stores each piece, adds it to
 * the size and then asks on_piece whether to go on; afterwards the failures are checked in a fixed
 * order so that the most telling text is returned.
 */
#include "platform/http/download.hpp"

#include <fmt/format.h>

#include <charconv>
#include <fstream>

namespace kalvex::http {
namespace {

std::optional<std::uint64_t> content_length(const Response& head) {
  const auto text = head.header("Content-Length");
  if (!text) return std::nullopt;
  std::uint64_t value = 0;
  // The whole text must be a number: "12x", an empty text or a value beyond 64 bits gives none.
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return value;
}

}  // namespace

std::expected<Download, std::string> download_to_file(
    const Client& client, const std::string& url, const std::filesystem::path& file,
    const std::function<bool(ByteView piece, std::optional<std::uint64_t> announced)>& on_piece) {
  // Opened before the request, so an existing file is emptied even when the request then fails.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(fmt::format("{} cannot be written", file.string()));
  Download download;
  std::string write_error;
  Request request;
  request.url = url;
  const auto write_piece = [&](const Response& head, ByteView piece) {
    // Keeps the body of an error answer out of the file.
    if (head.status != 200) return false;
    download.announced = content_length(head);
    out.write(reinterpret_cast<const char*>(piece.data()),
              static_cast<std::streamsize>(piece.size()));
    if (!out) {
      write_error = fmt::format("{} cannot be written", file.string());
      return false;
    }
    download.size += piece.size();
    return on_piece(piece, download.announced);
  };
  const auto response = client.send(request, write_piece);
  if (!response) return std::unexpected(response.error().text);
  if (response->status != 200) {
    return std::unexpected(
        fmt::format("Download request failed with status: {}", response->status));
  }
  // Checked before the body's error so that a failed write is reported with the file's name.
  if (!write_error.empty()) return std::unexpected(write_error);
  if (!response->body) return std::unexpected(response->body.error().text);
  // The stream buffers, so a full disk may show only at this flush.
  out.flush();
  if (!out) return std::unexpected(fmt::format("{} cannot be written", file.string()));
  return download;
}

}  // namespace kalvex::http
