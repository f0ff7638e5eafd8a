#include "platform/xml/reader.hpp"

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <mutex>
#include <string_view>

namespace kalvex::xml {
namespace {

std::string_view text_of(const xmlChar* text) {
  return text == nullptr ? std::string_view{}
                         : std::string_view(reinterpret_cast<const char*>(text));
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
  return as_text(bytes).find(kDeclaration) != std::string_view::npos;
}

bool is_undeclared_entity(int code) {
  return code == XML_ERR_UNDECLARED_ENTITY || code == XML_WAR_UNDECLARED_ENTITY;
}

}  // namespace

struct Reader::Impl {
  xmlTextReaderPtr reader = nullptr;
  std::optional<Error> failure;
  bool prolog_checked = false;

  ~Impl() {
    if (reader != nullptr) xmlFreeTextReader(reader);
  }

  // Fatal errors end the document; an undeclared entity is only a warning to
  // the library when a DTD is named, and the reference would vanish from an
  // attribute value, so it ends it too. Namespace errors do not: an
  // undeclared prefix is read as written.
  static void on_error(void* arg, xmlErrorPtr e) {
    auto* self = static_cast<Impl*>(arg);
    if (self->failure || e == nullptr) return;
    const bool entity = is_undeclared_entity(e->code);
    if (e->level != XML_ERR_FATAL && !entity) return;
    ErrorKind kind = ErrorKind::Malformed;
    if (entity) {
      const auto* parser = static_cast<const xmlParserCtxt*>(e->ctxt);
      const bool in_value = parser != nullptr && parser->instate == XML_PARSER_ATTRIBUTE_VALUE;
      kind = in_value ? ErrorKind::EntityInAttribute : ErrorKind::EntityInText;
    }
    self->failure = error(kind, e->message == nullptr ? "unknown error" : e->message, e->line);
  }

  Result<std::optional<Event>> fail(ErrorKind kind, std::string_view text) {
    if (!failure) failure = error(kind, text, xmlTextReaderGetParserLineNumber(reader));
    return std::unexpected(*failure);
  }

  // Attribute declarations would add defaults and change how values are
  // normalised; no two readers of such a file agree, so it is not read.
  bool dtd_declares_attributes() const {
    const xmlNode* node = xmlTextReaderCurrentNode(reader);
    if (node == nullptr || node->doc == nullptr || node->doc->intSubset == nullptr) return false;
    auto* table = static_cast<xmlHashTablePtr>(node->doc->intSubset->attributes);
    return table != nullptr && xmlHashSize(table) > 0;
  }

  std::optional<Error> read_attributes(Event& event) {
    const int count = xmlTextReaderAttributeCount(reader);
    for (int i = 0; i < count; ++i) {
      if (xmlTextReaderMoveToAttributeNo(reader, i) != 1) {
        fail(ErrorKind::Malformed, "attribute unreadable");
        return failure;
      }
      Attribute attribute{std::string(text_of(xmlTextReaderConstName(reader))), {}};
      const bool namespace_declaration = xmlTextReaderIsNamespaceDecl(reader) == 1;
      int status = 0;
      while ((status = xmlTextReaderReadAttributeValue(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ENTITY_REFERENCE) {
          fail(ErrorKind::EntityInAttribute,
               "entity reference in an attribute value is not expanded");
          return failure;
        }
        attribute.value += text_of(xmlTextReaderConstValue(reader));
      }
      if (status < 0 || failure) {
        fail(ErrorKind::Malformed, "attribute value unreadable");
        return failure;
      }
      // The library keeps a reference in a namespace URI as "&#38;" text
      // rather than reading it; such a URI is not what was written.
      if (namespace_declaration && attribute.value.find('&') != std::string::npos) {
        fail(ErrorKind::EntityInAttribute, "reference in a namespace URI is not read");
        return failure;
      }
      event.attributes.push_back(std::move(attribute));
    }
    xmlTextReaderMoveToElement(reader);
    return std::nullopt;
  }

  Result<std::optional<Event>> element(bool empty) {
    const int depth = xmlTextReaderDepth(reader);
    if (depth < 0 || static_cast<std::size_t>(depth) >= kMaxDepth) {
      return fail(ErrorKind::Malformed, "more than 256 nested elements");
    }
    Event event{empty ? EventKind::EmptyTag : EventKind::StartTag,
                std::string(text_of(xmlTextReaderConstName(reader))),
                {},
                {},
                static_cast<std::size_t>(depth)};
    if (auto failed = read_attributes(event)) return std::unexpected(*failed);
    return event;
  }

  Event content(EventKind kind, bool named = false) {
    Event event{kind, {}, {}, std::string(text_of(xmlTextReaderConstValue(reader))), 0};
    if (named) event.name = text_of(xmlTextReaderConstName(reader));
    event.depth = static_cast<std::size_t>(std::max(0, xmlTextReaderDepth(reader)));
    return event;
  }

  Result<std::optional<Event>> next() {
    if (failure) return std::unexpected(*failure);
    while (true) {
      const int status = xmlTextReaderRead(reader);
      if (failure) return std::unexpected(*failure);
      if (status < 0) return fail(ErrorKind::Malformed, "the document could not be read");
      if (status == 0) return std::nullopt;
      if (!prolog_checked) {
        prolog_checked = true;
        if (dtd_declares_attributes()) {
          return fail(ErrorKind::Malformed, "the document type declaration declares attributes");
        }
      }
      switch (xmlTextReaderNodeType(reader)) {
        case XML_READER_TYPE_ELEMENT:
          return element(xmlTextReaderIsEmptyElement(reader) == 1);
        case XML_READER_TYPE_END_ELEMENT:
          return content(EventKind::EndTag, true);
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
          return content(EventKind::Text);
        case XML_READER_TYPE_CDATA:
          return content(EventKind::CData);
        case XML_READER_TYPE_PROCESSING_INSTRUCTION:
          return content(EventKind::Pi, true);
        case XML_READER_TYPE_COMMENT:
          return content(EventKind::Comment);
        case XML_READER_TYPE_ENTITY_REFERENCE:
          return fail(ErrorKind::EntityInText, "entity reference is not expanded");
        default:
          break;  // document type, notation, entity boundaries: nothing to deliver
      }
    }
  }
};

Reader::Reader(ByteView bytes) : impl_(std::make_unique<Impl>()) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    impl_->failure = Error{ErrorKind::Malformed, "document larger than 2 GiB"};
    return;
  }
  int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;
  if (!may_declare_entities(bytes)) options |= XML_PARSE_HUGE;
  impl_->reader = xmlReaderForMemory(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<int>(bytes.size()), nullptr, "UTF-8", options);
  if (impl_->reader == nullptr) {
    impl_->failure = Error{ErrorKind::Malformed, "the tokenizer could not start"};
    return;
  }
  xmlTextReaderSetStructuredErrorHandler(impl_->reader, &Impl::on_error, impl_.get());
}

Reader::~Reader() = default;
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;

Result<std::optional<Event>> Reader::next() { return impl_->next(); }

}  // namespace kalvex::xml
