#include "platform/xml/tokenizer.hpp"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kalvex::xml {
namespace {

std::string_view text_of(const xmlChar* text) {
  return text == nullptr ? std::string_view{}
                         : std::string_view(reinterpret_cast<const char*>(text));
}

std::string_view text_of(const xmlChar* begin, const xmlChar* end) {
  return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

Error error(ErrorKind kind, std::string_view text, int line) {
  std::string out(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  if (line > 0) {
    out += " at line ";
    out += std::to_string(line);
  }
  return Error{kind, std::move(out)};
}

// A document that declares no entity is read without the library's size
// limits (a 20 MB Base64 text is an ordinary signed file). Those limits also
// hold its guard against entity expansion inside attribute values, so any
// document that could declare an entity keeps them.
bool may_declare_entities(ByteView bytes) {
  constexpr std::string_view kDeclaration = "<!ENTITY";
  return ::memmem(bytes.data(), bytes.size(), kDeclaration.data(), kDeclaration.size()) != nullptr;
}

// The library would switch to another encoding that the first bytes suggest
// (UTF-16, UCS-4, EBCDIC). Read as UTF-8, none of them starts a well-formed
// document, so they are refused here and the rest is read in place, without
// a decoder copying it.
bool starts_in_another_encoding(ByteView bytes) {
  if (bytes.size() < 4) return false;
  const xmlCharEncoding detected =
      xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes.data()), 4);
  return detected != XML_CHAR_ENCODING_NONE && detected != XML_CHAR_ENCODING_UTF8;
}

bool is_undeclared_entity(int code) {
  return code == XML_ERR_UNDECLARED_ENTITY || code == XML_WAR_UNDECLARED_ENTITY;
}

// The library hands over a name it could not read as prefix and local part
// (":a", "a:b:") whole; the name as written is split at its first colon.
QName qname(const xmlChar* prefix, const xmlChar* local) {
  const std::string_view name = text_of(local);
  if (prefix != nullptr) return {text_of(prefix), name};
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// Within a document that keeps the size limits, a text longer than this is
// refused, as the library's own tree builder does (it counts the pieces the
// parser hands over, which may be the whole text at once).
constexpr std::size_t kMaxLimitedText = XML_MAX_TEXT_LENGTH;

// One document being read: the library's SAX callbacks land here and go on to
// the handler. The library's own handlers keep the document type declaration
// and the entities it declares, so that it reports a reference to them as
// such.
class Session {
 public:
  Session(Handler& handler, bool limited) : handler_(handler), limited_(limited) {}

  Result<void> run(ByteView bytes) {
    xmlSAXHandler sax;
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = &Session::on_start;
    sax.endElementNs = &Session::on_end;
    sax.characters = &Session::on_characters;
    sax.ignorableWhitespace = &Session::on_characters;
    sax.cdataBlock = &Session::on_cdata;
    sax.processingInstruction = &Session::on_processing_instruction;
    sax.comment = &Session::on_comment;
    sax.reference = &Session::on_reference;
    sax.attributeDecl = &Session::on_attribute_declaration;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    sax.serror = &Session::on_error;

    parser_ = xmlNewParserCtxt();
    if (parser_ == nullptr)
      return std::unexpected(Error{ErrorKind::Malformed, "the tokenizer could not start"});
    std::memcpy(parser_->sax, &sax, sizeof(sax));
    parser_->_private = this;
    int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;
    if (!limited_) options |= XML_PARSE_HUGE;
    xmlDocPtr declarations =
        xmlCtxtReadMemory(parser_, reinterpret_cast<const char*>(bytes.data()),
                          static_cast<int>(bytes.size()), nullptr, nullptr, options);
    const bool well_formed = parser_->wellFormed != 0;
    if (declarations != nullptr) xmlFreeDoc(declarations);
    xmlFreeParserCtxt(parser_);
    parser_ = nullptr;
    if (failure_) return std::unexpected(*failure_);
    if (!well_formed)
      return std::unexpected(Error{ErrorKind::Malformed, "the document could not be read"});
    return {};
  }

 private:
  enum class Pending { None, Text, CData };

  // The session of a callback's parser. Content seen while the library
  // checks an entity's replacement text belongs to another parser and is
  // not the document's.
  static Session* content_session(void* context) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* session = parser == nullptr ? nullptr : static_cast<Session*>(parser->_private);
    if (session == nullptr || session->parser_ != parser || session->failure_) return nullptr;
    return session;
  }

  int line() const {
    return parser_ != nullptr && parser_->input != nullptr ? parser_->input->line : 0;
  }

  void fail(ErrorKind kind, std::string_view text, int at_line) {
    if (!failure_) failure_ = error(kind, text, at_line);
    if (parser_ != nullptr) xmlStopParser(parser_);
  }

  void fail(ErrorKind kind, std::string_view text) { fail(kind, text, line()); }

  // Character data goes over once the markup after it begins.
  void flush() {
    if (pending_ == Pending::Text) handler_.text(pending_text_);
    if (pending_ == Pending::CData) handler_.cdata(pending_text_);
    pending_ = Pending::None;
    pending_text_.clear();
  }

  void add_pending(Pending kind, const xmlChar* content, int length) {
    if (pending_ != kind) flush();
    const auto size = static_cast<std::size_t>(length);
    if (kind == Pending::Text && limited_ && pending_text_.size() + size > kMaxLimitedText) {
      fail(ErrorKind::Malformed, "huge text node");
      return;
    }
    pending_ = kind;
    pending_text_.append(reinterpret_cast<const char*>(content), size);
  }

  // The library leaves an ampersand in an attribute value as "&#38;" and a
  // reference to an entity the document declares as written.
  bool read_value(std::string_view value, std::string& decoded) {
    constexpr std::string_view kAmpersand = "&#38;";
    decoded.clear();
    while (!value.empty()) {
      const auto at = value.find('&');
      decoded.append(value.substr(0, at));
      if (at == std::string_view::npos) break;
      value.remove_prefix(at);
      if (!value.starts_with(kAmpersand)) return false;
      decoded += '&';
      value.remove_prefix(kAmpersand.size());
    }
    return true;
  }

  void start(const xmlChar* local, const xmlChar* prefix, int namespace_count,
             const xmlChar** namespaces, int attribute_count, const xmlChar** attributes) {
    flush();
    if (depth_ >= kMaxDepth) return fail(ErrorKind::Malformed, "more than 256 nested elements");
    namespaces_.clear();
    for (int i = 0; i < namespace_count; ++i) {
      const std::string_view uri = text_of(namespaces[2 * i + 1]);
      // A reference in a namespace URI is not what was written.
      if (uri.find('&') != std::string_view::npos) {
        return fail(ErrorKind::EntityInAttribute, "reference in a namespace URI is not read");
      }
      namespaces_.push_back({text_of(namespaces[2 * i]), uri});
    }
    const auto count = static_cast<std::size_t>(attribute_count);
    if (decoded_values_.size() < count) decoded_values_.resize(count);
    attributes_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const xmlChar* const* fields = attributes + 5 * i;
      std::string_view value = text_of(fields[3], fields[4]);
      if (value.find('&') != std::string_view::npos) {
        if (!read_value(value, decoded_values_[i])) {
          return fail(ErrorKind::EntityInAttribute,
                      "entity reference in an attribute value is not expanded");
        }
        value = decoded_values_[i];
      }
      attributes_.push_back({qname(fields[1], fields[0]), value});
    }
    ++depth_;
    handler_.start_tag(qname(prefix, local), namespaces_, attributes_);
  }

  static void on_start(void* context, const xmlChar* local, const xmlChar* prefix,
                       const xmlChar* /*uri*/, int namespace_count, const xmlChar** namespaces,
                       int attribute_count, int /*defaulted*/, const xmlChar** attributes) {
    if (auto* self = content_session(context)) {
      self->start(local, prefix, namespace_count, namespaces, attribute_count, attributes);
    }
  }

  static void on_end(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    if (auto* self = content_session(context)) {
      self->flush();
      --self->depth_;
      self->handler_.end_tag();
    }
  }

  static void on_characters(void* context, const xmlChar* content, int length) {
    if (auto* self = content_session(context)) self->add_pending(Pending::Text, content, length);
  }

  static void on_cdata(void* context, const xmlChar* content, int length) {
    if (auto* self = content_session(context)) self->add_pending(Pending::CData, content, length);
  }

  static void on_processing_instruction(void* context, const xmlChar* target, const xmlChar* data) {
    if (auto* self = content_session(context)) {
      self->flush();
      self->handler_.processing_instruction(text_of(target), text_of(data));
    }
  }

  static void on_comment(void* context, const xmlChar*) {
    if (auto* self = content_session(context)) self->flush();
  }

  static void on_reference(void* context, const xmlChar*) {
    if (auto* self = content_session(context)) {
      self->fail(ErrorKind::EntityInText, "entity reference is not expanded");
    }
  }

  // Attribute declarations would add defaults and change how values are
  // normalised; no two readers of such a file agree, so it is not read.
  static void on_attribute_declaration(void* context, const xmlChar*, const xmlChar*, int, int,
                                       const xmlChar*, xmlEnumerationPtr values) {
    xmlFreeEnumeration(values);
    if (auto* self = content_session(context)) {
      self->fail(ErrorKind::Malformed, "the document type declaration declares attributes");
    }
  }

  // Fatal errors end the document; an undeclared entity is only a warning to
  // the library when a DTD is named, and the reference would vanish from an
  // attribute value, so it ends it too. Namespace errors do not: an
  // undeclared prefix is read as written. Errors met while the library
  // checks an entity's replacement text count as the document's.
  static void on_error(void* context, xmlErrorPtr e) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* self = parser == nullptr ? nullptr : static_cast<Session*>(parser->_private);
    if (self == nullptr || self->failure_ || e == nullptr) return;
    const bool entity = is_undeclared_entity(e->code);
    if (e->level != XML_ERR_FATAL && !entity) return;
    ErrorKind kind = ErrorKind::Malformed;
    if (entity) {
      const auto* raising = static_cast<const xmlParserCtxt*>(e->ctxt);
      const bool in_value = raising != nullptr && raising->instate == XML_PARSER_ATTRIBUTE_VALUE;
      kind = in_value ? ErrorKind::EntityInAttribute : ErrorKind::EntityInText;
    }
    self->fail(kind, e->message == nullptr ? "unknown error" : e->message, e->line);
  }

  Handler& handler_;
  const bool limited_;
  xmlParserCtxtPtr parser_ = nullptr;
  std::optional<Error> failure_;
  std::size_t depth_ = 0;
  Pending pending_ = Pending::None;
  std::string pending_text_;
  // Reused from tag to tag.
  std::vector<NamespaceDeclaration> namespaces_;
  std::vector<Attribute> attributes_;
  std::vector<std::string> decoded_values_;
};

}  // namespace

Result<void> tokenize(ByteView bytes, Handler& handler) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::unexpected(Error{ErrorKind::Malformed, "document larger than 2 GiB"});
  }
  if (bytes.empty()) return std::unexpected(Error{ErrorKind::Malformed, "the document is empty"});
  if (starts_in_another_encoding(bytes)) {
    return std::unexpected(Error{ErrorKind::Malformed, "the document is not in UTF-8"});
  }
  Session session(handler, may_declare_entities(bytes));
  return session.run(bytes);
}

}  // namespace kalvex::xml
