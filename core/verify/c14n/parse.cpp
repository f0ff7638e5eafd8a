#include "core/verify/c14n/parse.hpp"

#include <cstring>
#include <memory>
#include <memory_resource>

#include "platform/xml/tokenizer.hpp"

namespace kalvex::verify::c14n {
namespace {

ParseError from_tokenizer(const xml::Error& e) {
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

// The storage's first block: the tree of a document takes a few times its
// size, and pages of the block that are never written cost nothing.
std::size_t first_block_size(ByteView bytes) { return 4 * bytes.size() + 4096; }

// Builds the tree from the tokenizer's events into the document's storage:
// one block after another, each several times the last, so that a large
// document is a few allocations. The tokenizer has already refused what is
// not well-formed; the checks here keep the tree sound on their own.
class TreeBuilder final : public xml::Handler {
 public:
  explicit TreeBuilder(ByteView bytes) {
    document_.source_size = bytes.size();
    document_.storage =
        std::make_unique<std::pmr::monotonic_buffer_resource>(first_block_size(bytes));
  }

  void start_tag(xml::QName name, std::span<const xml::NamespaceDeclaration> namespaces,
                 std::span<const xml::Attribute> attributes) override {
    if (failure_) return;
    auto* element = new (allocate<Element>(1)) Element{};
    element->prefix = keep(name.prefix);
    element->local = keep(name.local);
    auto* declared = allocate<Namespace>(namespaces.size());
    for (std::size_t i = 0; i < namespaces.size(); ++i) {
      new (declared + i) Namespace{keep(namespaces[i].prefix), keep(namespaces[i].uri)};
    }
    element->namespaces = {declared, namespaces.size()};
    auto* own = allocate<Attribute>(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      const auto& attribute = attributes[i];
      new (own + i)
          Attribute{keep(attribute.name.prefix), keep(attribute.name.local), keep(attribute.value)};
    }
    element->attributes = {own, attributes.size()};
    if (open_.size() == children_.size()) children_.emplace_back();
    children_[open_.size()].clear();
    open_.push_back(element);
  }

  void end_tag() override {
    if (failure_) return;
    if (open_.empty()) {
      failure_ = ParseError{ParseErrorKind::UnbalancedEnd, {}};
      return;
    }
    Element* element = open_.back();
    const auto& nodes = children_[open_.size() - 1];
    auto* kept = allocate<Node>(nodes.size());
    std::uninitialized_copy(nodes.begin(), nodes.end(), kept);
    element->children = {kept, nodes.size()};
    open_.pop_back();
    attach(element);
  }

  void text(std::string_view content) override { add_text(content); }
  void cdata(std::string_view content) override { add_text(content); }

  void processing_instruction(std::string_view target, std::string_view data) override {
    if (failure_) return;
    const Pi pi{keep(target), keep(data)};
    if (!open_.empty()) {
      children_[open_.size() - 1].emplace_back(pi);
    } else if (document_.root != nullptr) {
      document_.after_root.push_back(pi);
    } else {
      document_.before_root.push_back(pi);
    }
  }

  ParseResult<Document> finish(const xml::Result<void>& read) {
    if (failure_) return std::unexpected(*failure_);
    if (!read) return std::unexpected(from_tokenizer(read.error()));
    if (!open_.empty()) {
      return std::unexpected(ParseError{ParseErrorKind::Malformed, "element left open"});
    }
    if (document_.root == nullptr) return std::unexpected(ParseError{ParseErrorKind::NoRoot, {}});
    return std::move(document_);
  }

 private:
  template <class T>
  T* allocate(std::size_t count) {
    if (count == 0) return nullptr;
    return static_cast<T*>(document_.storage->allocate(count * sizeof(T), alignof(T)));
  }

  std::string_view keep(std::string_view text) {
    if (text.empty()) return {};
    char* copy = allocate<char>(text.size());
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
  }

  // Text outside the root is not kept (the tokenizer hands over none).
  void add_text(std::string_view content) {
    if (failure_ || open_.empty()) return;
    children_[open_.size() - 1].emplace_back(Text{keep(content)});
  }

  void attach(const Element* element) {
    if (!open_.empty()) {
      children_[open_.size() - 1].emplace_back(element);
    } else if (document_.root != nullptr) {
      failure_ = ParseError{ParseErrorKind::MultipleRoots, {}};
    } else {
      document_.root = element;
    }
  }

  Document document_;
  std::vector<Element*> open_;
  // The children gathered so far for each open element, by depth; reused
  // from one element to the next.
  std::vector<std::vector<Node>> children_;
  std::optional<ParseError> failure_;
};

}  // namespace

ParseResult<Document> parse(ByteView bytes) {
  TreeBuilder builder(bytes);
  const auto read = xml::tokenize(bytes, builder);
  return builder.finish(read);
}

}  // namespace kalvex::verify::c14n
