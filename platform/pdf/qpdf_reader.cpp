/*
 * Loads a PDF through qpdf and turns its objects into the plain values of value.hpp, reporting
 * failures as a result with an error text. Opening keeps the bytes, the qpdf document and a copy
 * of the cross-reference entries together in one Impl, and later reads go back to those bytes.
 * Object reads take two paths: by number through qpdf's own lookup, or by offset through a
 * PrefixSource and a tokenizer, which ignores where the cross-reference puts the object. Both
 * paths end in convert, which leaves nested references unfollowed. Stream data goes through a
 * CappedSink that stops at a size limit.
 */
#include "platform/pdf/qpdf_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QUtil.hh>
#include <stdexcept>

namespace kalvex::pdf::detail {
namespace {

// Object trees deeper than this are refused rather than risking the stack.
constexpr int kMaxDepth = 256;

// Accepts ASCII from space to tilde plus tab, CR and LF. An empty string passes, so it is given
// the Literal form.
bool printable(const std::string& bytes) {
  for (const unsigned char c : bytes) {
    if ((c < 0x20 || c > 0x7E) && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Declared ahead because convert and convert_dict call each other.
Value convert(QPDFObjectHandle object, int depth);

// A key whose value is null counts as absent, but a reference stays even
// when nothing defines its object yet: a later revision may define it.
Dict convert_dict(QPDFObjectHandle object, int depth) {
  Dict dict;
  for (auto [key, value] : object.getDictAsMap()) {
    // The reference test comes first because isNull looks through a reference: "/A null" is
    // dropped, while "/A 9 0 R" stays even if object 9 does not exist.
    if (!value.isIndirect() && value.isNull()) continue;
    // The library's keys carry the slash.
    dict.set(key.substr(1), convert(value, depth + 1));
  }
  // The library hands the entries over sorted by key, and that becomes the insertion order of the
  // Dict.
  return dict;
}

// Depth 0 is the object that was asked for, which is itself indirect and must be expanded; below
// it a reference becomes a Ref and is not followed. Objects that refer to each other in a circle
// therefore cannot recurse without end, and the depth limit concerns direct nesting alone: depth
// 256 is still converted, 257 throws.
Value convert(QPDFObjectHandle object, int depth) {
  if (depth > kMaxDepth) throw std::runtime_error("object nesting too deep");
  if (object.isIndirect() && depth > 0) {
    return Value{Ref{static_cast<std::uint32_t>(object.getObjectID()),
                     static_cast<std::uint16_t>(object.getGeneration())}};
  }
  if (object.isBool()) return Value{object.getBoolValue()};
  if (object.isInteger()) return Value{static_cast<std::int64_t>(object.getIntValue())};
  // The library keeps a real as its text; the value here is that text rounded to a float, so the
  // original digits are lost.
  if (object.isReal()) return Value{std::strtof(object.getRealValue().c_str(), nullptr)};
  if (object.isName()) return Value{Name{object.getName().substr(1)}};
  if (object.isString()) {
    std::string bytes = object.getStringValue();
    // The form is chosen from the bytes, not from how the file wrote the string: <4142> holds
    // "AB", which is printable, and comes out as Literal.
    const StringForm form = printable(bytes) ? StringForm::Literal : StringForm::Hex;
    return Value{String{std::move(bytes), form}};
  }
  if (object.isArray()) {
    Array array;
    for (auto& item : object.aitems()) array.push_back(convert(item, depth + 1));
    return Value{std::move(array)};
  }
  if (object.isStream()) return Value{Stream{convert_dict(object.getDict(), depth)}};
  if (object.isDictionary()) return Value{convert_dict(object, depth)};
  // A number that no object has reads as null in the library, so asking for it gives Null rather
  // than an error.
  return Value{Null{}};
}

// Collects what a stream's data comes to, up to a limit. Past it, a write
// throws, which ends the decoding at once; the library turns the throw into
// a failed read, so `exceeded` tells the two apart.
class CappedSink : public Pipeline {
 public:
  // The sink keeps a reference to the caller's vector and counts what is already in it, so the
  // vector must outlive the sink and start within the limit.
  CappedSink(std::vector<std::uint8_t>& out, std::size_t max_size)
      : Pipeline("capped sink", nullptr), out_(out), max_size_(max_size) {}

  void write(unsigned char const* data, size_t len) override {
    // Subtracting cannot wrap, as the vector stays within the limit, while adding len to the size
    // could. With a limit of 10 and 8 bytes held, 2 more fit exactly, but a write of 3 throws and
    // none of it is stored.
    if (len > max_size_ - out_.size()) {
      exceeded_ = true;
      throw std::length_error("stream data over the limit");
    }
    out_.insert(out_.end(), data, data + len);
  }
  void finish() override {}
  bool exceeded() const { return exceeded_; }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t max_size_;
  // Stays set once a write was refused, even if the vector is cleared afterwards.
  bool exceeded_ = false;
};

// Decodes the stream's generalized filters into the sink. False when the
// library cannot apply the filters, which leaves the raw data to the caller:
// what it wrote then is not the decoded data.
bool pipe_decoded(QPDFObjectHandle& stream, CappedSink& sink) {
  bool filtered = false;
  try {
    // The generalized level covers general-purpose filters such as Flate and LZW, but not image
    // codecs such as DCT, so a JPEG stream comes back with `filtered` false.
    stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_generalized, false, false);
  } catch (const std::exception&) {
    return false;
  }
  return filtered;
}

}  // namespace

struct QpdfReader::Impl {
  std::string bytes;           // the copy read, unless borrowed
  const char* data = nullptr;  // the bytes read, copied or borrowed
  std::size_t size = 0;
  // Declared after `bytes` so that it is destroyed before them: the library reads objects from
  // that memory on demand.
  std::unique_ptr<QPDF> qpdf;
  bool repaired = false;
  std::vector<XrefEntry> xref;
};

namespace {

// Copies the table right after loading, so a rebuild during a later object read does not change
// what xref() reports.
std::vector<XrefEntry> xref_entries(QPDF& qpdf) {
  std::vector<XrefEntry> entries;
  for (const auto& [id, entry] : qpdf.getXRefTable()) {
    XrefEntry out;
    out.ref = Ref{static_cast<std::uint32_t>(id.getObj()), static_cast<std::uint16_t>(id.getGen())};
    // Type 2 is an object held in an object stream, which has a stream number and an index instead
    // of a file offset.
    if (entry.getType() == 2) {
      out.kind = XrefKind::Compressed;
      out.stream_number = static_cast<std::uint32_t>(entry.getObjStreamNumber());
      out.stream_index = static_cast<std::uint32_t>(entry.getObjStreamIndex());
    } else {
      out.offset = static_cast<std::uint64_t>(entry.getOffset());
    }
    entries.push_back(out);
  }
  return entries;
}

std::unique_ptr<QPDF> process(const char* bytes, std::size_t size, bool recover) {
  auto qpdf = std::make_unique<QPDF>();
  qpdf->setSuppressWarnings(true);
  // Must be set before the next call, which already reads the cross-reference.
  qpdf->setAttemptRecovery(recover);
  // The library does not copy this memory, so it must stay in place as long as the QPDF lives.
  qpdf->processMemoryFile("input.pdf", bytes, size);
  return qpdf;
}

// Loads the file, without repair when it can be read so; `repaired` tells.
std::unique_ptr<QPDF> load(const char* bytes, std::size_t size, bool repair_objects,
                           bool& repaired) {
  try {
    auto qpdf = process(bytes, size, false);
    // Recovery was off for loading, so that damage showed up as an exception; from here the
    // setting governs later object reads.
    qpdf->setAttemptRecovery(repair_objects);
    repaired = false;
    return qpdf;
  } catch (const std::exception&) {
    repaired = true;
    // Starts over with a new QPDF, so nothing of the failed attempt remains. A second failure
    // passes to the caller.
    return process(bytes, size, true);
  }
}

// The first `limit` bytes as an input source placed at `offset`, without a copy.
class PrefixSource {
 public:
  // A limit beyond the file is cut to its size. The const_cast is there because Buffer takes a
  // mutable pointer; the bytes are only read through it.
  PrefixSource(const char* data, std::size_t size, std::uint64_t offset, std::uint64_t limit)
      : buffer_(reinterpret_cast<unsigned char*>(const_cast<char*>(data)),
                static_cast<std::size_t>(std::min<std::uint64_t>(limit, size))),
        input_(std::make_shared<BufferInputSource>("revision", &buffer_)) {
    // With a limit of 400, offset 399 is accepted and 400 refused.
    if (offset >= buffer_.getSize()) throw std::runtime_error("offset past the bytes");
    input_->seek(static_cast<qpdf_offset_t>(offset), SEEK_SET);
  }
  // The buffer only views the bytes; the source must not outlive it.
  PrefixSource(const PrefixSource&) = delete;
  // A copy's input would still point at the buffer of the object it was copied from.
  PrefixSource& operator=(const PrefixSource&) = delete;

  const std::shared_ptr<InputSource>& input() const { return input_; }

 private:
  // Must stay ahead of `input_`, whose construction takes its address.
  Buffer buffer_;
  std::shared_ptr<InputSource> input_;
};

// Passing the document lets references inside the value belong to it. No string decrypter is
// given, so strings of an encrypted file come out as stored. The source is left just after the
// value.
QPDFObjectHandle parse_value(QPDF& qpdf, PrefixSource& source, QPDFTokenizer& tokenizer) {
  bool empty = false;
  QPDFObjectHandle value =
      QPDFObjectHandle::parse(source.input(), "revision", tokenizer, empty, nullptr, &qpdf);
  if (empty) throw std::runtime_error("no value");
  return value;
}

std::int64_t read_integer(PrefixSource& source, QPDFTokenizer& tokenizer) {
  const QPDFTokenizer::Token token = tokenizer.readToken(source.input(), "revision");
  if (!token.isInteger()) throw std::runtime_error("expected an integer");
  // Throws when the number does not fit 64 bits.
  return QUtil::string_to_ll(token.getValue().c_str());
}

// Moves past a stream's data and its "endstream", as its /Length places
// them; throws when they are not there.
void skip_stream_data(PrefixSource& source, QPDFTokenizer& tokenizer, QPDFObjectHandle dict) {
  const std::shared_ptr<InputSource>& input = source.input();
  char eol = 0;
  input->read(&eol, 1);
  // The data starts after LF or CR LF; a lone CR is refused, since it could not be told from a
  // first data byte. At the end of the bytes nothing is read and the test below throws.
  if (eol == '\r') input->read(&eol, 1);
  if (eol != '\n') throw std::runtime_error("no end of line after stream");
  QPDFObjectHandle length = dict.getKey("/Length");
  // A /Length given as a reference is looked up through the loaded document, not in the prefix.
  if (!length.isInteger() || length.getIntValue() < 0) throw std::runtime_error("bad /Length");
  // If the data starts at 100 and /Length is 50, the next token is read from 150. A length that
  // runs past the prefix finds no "endstream" there and throws.
  input->seek(input->tell() + length.getIntValue(), SEEK_SET);
  if (!tokenizer.readToken(input, "revision").isWord("endstream")) {
    throw std::runtime_error("no endstream after the data");
  }
}

}  // namespace

QpdfReader::QpdfReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because Impl is a complete type only in this file.
QpdfReader::~QpdfReader() = default;

std::unique_ptr<QpdfReader> QpdfReader::open(const std::uint8_t* data, std::size_t size,
                                             bool borrow, bool repair_objects, std::string& error) {
  try {
    auto impl = std::make_unique<Impl>();
    const char* bytes = reinterpret_cast<const char*>(data);
    if (!borrow) {
      impl->bytes.assign(bytes, size);
      // The pointer stays good because the Impl is on the heap and just its unique_ptr moves;
      // moving the string itself could relocate short contents.
      bytes = impl->bytes.data();
    }
    impl->data = bytes;
    impl->size = size;
    impl->qpdf = load(bytes, size, repair_objects, impl->repaired);
    impl->xref = xref_entries(*impl->qpdf);
    return std::unique_ptr<QpdfReader>(new QpdfReader(std::move(impl)));
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown failure";
  }
  return nullptr;
}

bool QpdfReader::encrypted() const { return impl_->qpdf->isEncrypted(); }

bool QpdfReader::repaired() const { return impl_->repaired; }

const std::vector<XrefEntry>& QpdfReader::xref() const { return impl_->xref; }

std::uint32_t QpdfReader::highest_object_number() const {
  try {
    // Despite its name, the library's count is the highest object number, gaps included.
    return static_cast<std::uint32_t>(impl_->qpdf->getObjectCount());
  } catch (...) {
    return 0;
  }
}

bool QpdfReader::trailer(Dict& out, std::string& error) const {
  try {
    out = convert_dict(impl_->qpdf->getTrailer(), 1);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

bool QpdfReader::object(Ref ref, Value& out, std::string& error) const {
  try {
    QPDFObjectHandle object =
        impl_->qpdf->getObjectByID(static_cast<int>(ref.number), ref.generation);
    // A throw in convert leaves `out` as it was.
    out = convert(object, 0);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

bool QpdfReader::pages(std::vector<Ref>& out, std::string& error) const {
  try {
    out.clear();
    for (const QPDFObjectHandle& page : impl_->qpdf->getAllPages()) {
      out.push_back(Ref{static_cast<std::uint32_t>(page.getObjectID()),
                        static_cast<std::uint16_t>(page.getGeneration())});
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

bool QpdfReader::object_at(std::uint64_t offset, std::uint64_t limit, Ref& ref, Value& out,
                           std::uint64_t& end, std::string& error) const {
  try {
    PrefixSource source(impl_->data, impl_->size, offset, limit);
    QPDFTokenizer tokenizer;
    const std::int64_t number = read_integer(source, tokenizer);
    const std::int64_t generation = read_integer(source, tokenizer);
    // The ranges are checked in 64 bits before the casts below narrow the numbers. Object 0 is
    // refused, as it heads the free list and is not a real object.
    if (number <= 0 || number > UINT32_MAX || generation < 0 || generation > UINT16_MAX ||
        !tokenizer.readToken(source.input(), "revision").isWord("obj")) {
      error = "no object header";
      return false;
    }
    QPDFObjectHandle value = parse_value(*impl_->qpdf, source, tokenizer);
    const QPDFTokenizer::Token close = tokenizer.readToken(source.input(), "revision");
    const bool stream = close.isWord("stream");
    // "stream" may follow nothing but a dictionary.
    if ((!stream && !close.isWord("endobj")) || (stream && !value.isDictionary())) {
      error = "object not closed";
      return false;
    }
    if (stream) skip_stream_data(source, tokenizer, value);
    // The source begins at the file's first byte, so this is a file offset and not a distance from
    // `offset`. `end` and `ref` are set before the conversion, which can still throw, so they
    // count only when the result is true.
    end = static_cast<std::uint64_t>(source.input()->tell());
    ref = Ref{static_cast<std::uint32_t>(number), static_cast<std::uint16_t>(generation)};
    // The parser returned just the dictionary of a stream, so the Stream wrapper is added here.
    out = stream ? Value{Stream{convert_dict(value, 0)}} : convert(value, 0);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

bool QpdfReader::value_at(std::uint64_t offset, std::uint64_t limit, Value& out, std::uint64_t& end,
                          std::string& error) const {
  try {
    PrefixSource source(impl_->data, impl_->size, offset, limit);
    QPDFTokenizer tokenizer;
    out = convert(parse_value(*impl_->qpdf, source, tokenizer), 0);
    end = static_cast<std::uint64_t>(source.input()->tell());
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

QpdfReader::StreamRead QpdfReader::stream_data(Ref ref, std::size_t max_size,
                                               std::vector<std::uint8_t>& out,
                                               std::string& error) const {
  out.clear();
  try {
    QPDFObjectHandle object =
        impl_->qpdf->getObjectByID(static_cast<int>(ref.number), ref.generation);
    if (!object.isStream()) {
      error = "not a stream";
      return StreamRead::Failed;
    }
    CappedSink sink(out, max_size);
    const bool decoded = pipe_decoded(object, sink);
    // Tested before falling back, because a refused write also makes `decoded` false. With a limit
    // of 1000, 200 stored bytes that inflate to 5000 would otherwise be returned raw as a
    // successful read.
    if (sink.exceeded()) return StreamRead::TooLarge;
    if (decoded) return StreamRead::Read;
    // Drops what the failed decoding wrote, which also gives the raw pass the full limit again.
    out.clear();
    const bool raw = object.pipeStreamData(&sink, nullptr, 0, qpdf_dl_none, false, false);
    if (sink.exceeded()) return StreamRead::TooLarge;
    if (raw) return StreamRead::Read;
    error = "error getting raw stream data";
  } catch (const std::exception& e) {
    error = e.what();
  }
  return StreamRead::Failed;
}

}  // namespace kalvex::pdf::detail
