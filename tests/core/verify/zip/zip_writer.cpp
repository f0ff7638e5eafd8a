/*
 * Builds ZIP archives in memory for the tests, including ones a normal tool would not write.
 * write() appends local headers and data to the output while collecting the central headers in a
 * second buffer, then joins the two and adds the end record. It records the offset of each header
 * it writes, so that a test can damage a chosen field afterwards with put_u16 and put_u32. Sizes
 * are not checked against the width of their fields.
 */
#include "tests/core/verify/zip/zip_writer.hpp"

#include <zlib.h>

namespace kalvex::testing::zip {
namespace {

// Little-endian, as ZIP requires; bits above the low 16 are dropped.
void append_u16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void append_u32(Bytes& out, std::uint32_t v) {
  append_u16(out, v & 0xFFFF);
  append_u16(out, v >> 16);
}
void append(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

}  // namespace

Bytes raw_deflate(ByteView data) {
  z_stream s{};
  // Negative window bits give a raw deflate stream without zlib's header and checksum, the form
  // ZIP stores.
  deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound is large enough for the whole result, so one deflate call with Z_FINISH completes
  // it; the resize below cuts off the unused rest.
  Bytes out(deflateBound(&s, data.size()));
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

std::uint32_t crc(ByteView data) {
  return static_cast<std::uint32_t>(::crc32(0, data.data(), static_cast<uInt>(data.size())));
}

Bytes unicode_path_field(const std::string& name, std::string_view stored) {
  Bytes field;
  append_u16(field, 0x7075);
  // 5 is the version byte plus the 4-byte CRC: "contract.txt" has 12 bytes, so the field declares
  // 17.
  append_u16(field, static_cast<std::uint32_t>(5 + name.size()));
  field.push_back(1);
  append_u32(field, crc(as_bytes(stored)));
  append(field, as_bytes(name));
  return field;
}

// Overwrites in place, so at + 1 must lie inside the bytes.
void put_u16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  put_u16(bytes, at, static_cast<std::uint16_t>(value));
  put_u16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

Archive write(const std::vector<Member>& members, const std::string& comment) {
  Archive archive;
  Bytes& out = archive.bytes;
  Bytes central;
  for (const Member& m : members) {
    const Bytes stored = m.method == 8 ? raw_deflate(m.content) : m.content;
    // Taken over the content before compression, as ZIP defines it.
    const std::uint32_t sum = crc(m.content);
    const auto size = static_cast<std::uint32_t>(stored.size());
    const auto full = static_cast<std::uint32_t>(m.content.size());
    const std::uint16_t flags = m.descriptor ? 0x0808 : 0x0800;  // bit 11: UTF-8 names
    archive.local.push_back(out.size());
    append_u32(out, 0x04034B50);
    append_u16(out, 20);
    append_u16(out, flags);
    append_u16(out, m.method);
    append_u32(out, 0);  // time and date
    // With a descriptor the CRC and sizes are zero here and follow the data; the central header
    // has the real values either way.
    append_u32(out, m.descriptor ? 0 : sum);
    append_u32(out, m.descriptor ? 0 : size);
    append_u32(out, m.descriptor ? 0 : full);
    append_u16(out, static_cast<std::uint32_t>(m.name.size()));
    append_u16(out, static_cast<std::uint32_t>(m.extra.size()));
    append(out, as_bytes(m.name));
    append(out, m.extra);
    append(out, stored);
    if (m.descriptor) {
      if (m.descriptor_signature) append_u32(out, 0x08074B50);
      append_u32(out, sum);
      append_u32(out, size);
      append_u32(out, full);
    }
    // An unlisted member has an entry in local but none in central, so from there on the same
    // index no longer means the same member in both.
    if (!m.listed) continue;
    // Relative to the directory for now; its place in the file is known once all members are
    // written.
    archive.central.push_back(central.size());
    append_u32(central, 0x02014B50);
    append_u16(central, 20);
    append_u16(central, 20);
    append_u16(central, flags);
    append_u16(central, m.method);
    append_u32(central, 0);
    append_u32(central, sum);
    append_u32(central, size);
    append_u32(central, full);
    append_u16(central, static_cast<std::uint32_t>(m.name.size()));
    const Bytes central_extra = m.extra_in_central ? m.extra : Bytes{};
    append_u16(central, static_cast<std::uint32_t>(central_extra.size()));
    append_u16(central, 0);  // comment
    append_u16(central, 0);  // disk
    append_u16(central, 0);  // internal attributes
    append_u32(central, 0);  // external attributes
    append_u32(central, static_cast<std::uint32_t>(archive.local.back()));
    append(central, as_bytes(m.name));
    append(central, central_extra);
  }
  const std::size_t directory = out.size();
  for (std::size_t& offset : archive.central) offset += directory;
  append(out, central);
  archive.end = out.size();
  append_u32(out, 0x06054B50);
  append_u32(out, 0);  // disk numbers
  // The count appears twice, for this disk and in total.
  append_u16(out, static_cast<std::uint32_t>(archive.central.size()));
  append_u16(out, static_cast<std::uint32_t>(archive.central.size()));
  append_u32(out, static_cast<std::uint32_t>(central.size()));
  append_u32(out, static_cast<std::uint32_t>(directory));
  append_u16(out, static_cast<std::uint32_t>(comment.size()));
  append(out, as_bytes(comment));
  return archive;
}

}  // namespace kalvex::testing::zip
