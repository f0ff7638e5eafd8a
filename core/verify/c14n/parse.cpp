#include "core/verify/c14n/parse.hpp"

#include "platform/xml/reader.hpp"

namespace kalvex::verify::c14n {
namespace {

ParseError from_reader(const xml::Error& e) {
  switch (e.kind) {
    case xml::ErrorKind::EntityInText:
      return {ParseErrorKind::TextEntity, e.text};
    case xml::ErrorKind::EntityInAttribute:
      return {ParseErrorKind::AttributeEntity, e.text};
    case xml::ErrorKind::Malformed:
      break;
  }
  return {ParseErrorKind::Malformed, e.text};
}

std::unique_ptr<Element> element_from_start(xml::Event& tag) {
  auto element = std::make_unique<Element>();
  const auto [prefix, local] = split_qname(tag.name);
  element->prefix = prefix;
  element->local = local;
  constexpr std::string_view kXmlns = "xmlns";
  for (auto& attribute : tag.attributes) {
    const std::string_view name = attribute.name;
    if (name == kXmlns) {
      element->namespaces.push_back({"", std::move(attribute.value)});
    } else if (name.starts_with(kXmlns) && name.size() > kXmlns.size() &&
               name[kXmlns.size()] == ':') {
      element->namespaces.push_back(
          {std::string(name.substr(kXmlns.size() + 1)), std::move(attribute.value)});
    } else {
      const auto [attribute_prefix, attribute_local] = split_qname(name);
      element->attributes.push_back({std::string(attribute_prefix), std::string(attribute_local),
                                     std::move(attribute.value)});
    }
  }
  return element;
}

// Builds the tree from the tokenizer's events; the tokenizer has already
// refused what is not well-formed, the checks here keep the tree sound on
// their own.
class TreeBuilder {
 public:
  std::optional<ParseError> add(xml::Event& event) {
    switch (event.kind) {
      case xml::EventKind::StartTag:
        open_.push_back(element_from_start(event));
        return std::nullopt;
      case xml::EventKind::EmptyTag:
        return attach(element_from_start(event));
      case xml::EventKind::EndTag: {
        if (open_.empty()) return ParseError{ParseErrorKind::UnbalancedEnd, {}};
        auto element = std::move(open_.back());
        open_.pop_back();
        return attach(std::move(element));
      }
      case xml::EventKind::Text:
      case xml::EventKind::CData:
        if (!open_.empty()) open_.back()->children.emplace_back(Text{std::move(event.text)});
        return std::nullopt;
      case xml::EventKind::Pi:
        add_pi(Pi{std::move(event.name), std::move(event.text)});
        return std::nullopt;
      case xml::EventKind::Comment:
        return std::nullopt;
    }
    return std::nullopt;
  }

  ParseResult<Document> finish() {
    if (!open_.empty())
      return std::unexpected(ParseError{ParseErrorKind::Malformed, "element left open"});
    if (!document_.root) return std::unexpected(ParseError{ParseErrorKind::NoRoot, {}});
    return std::move(document_);
  }

 private:
  std::optional<ParseError> attach(std::unique_ptr<Element> element) {
    if (!open_.empty()) {
      open_.back()->children.emplace_back(std::move(element));
      return std::nullopt;
    }
    if (document_.root) return ParseError{ParseErrorKind::MultipleRoots, {}};
    document_.root = std::move(element);
    return std::nullopt;
  }

  void add_pi(Pi pi) {
    if (!open_.empty()) {
      open_.back()->children.emplace_back(std::move(pi));
    } else if (document_.root) {
      document_.after_root.push_back(std::move(pi));
    } else {
      document_.before_root.push_back(std::move(pi));
    }
  }

  std::vector<std::unique_ptr<Element>> open_;
  Document document_;
};

}  // namespace

std::pair<std::string_view, std::string_view> split_qname(std::string_view name) {
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

ParseResult<Document> parse(ByteView bytes) {
  xml::Reader reader(bytes);
  TreeBuilder builder;
  while (true) {
    auto event = reader.next();
    if (!event) return std::unexpected(from_reader(event.error()));
    if (!*event) return builder.finish();
    if (auto failed = builder.add(**event)) return std::unexpected(*failed);
  }
}

}  // namespace kalvex::verify::c14n
