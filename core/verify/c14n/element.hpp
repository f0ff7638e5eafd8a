#pragma once

#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kalvex::verify::c14n {

// A run of values that the document's storage holds.
template <class T>
class Sequence : public std::span<const T> {
 public:
  using std::span<const T>::span;

  const T& at(std::size_t index) const {
    if (index >= this->size()) throw std::out_of_range("c14n::Sequence::at");
    return (*this)[index];
  }
};

// Every text below is a view into the storage of the document it belongs to.

struct Namespace {
  std::string_view prefix;  // empty for the default namespace
  std::string_view uri;     // empty undeclares
};

struct Attribute {
  std::string_view prefix;
  std::string_view local;
  std::string_view value;
};

// Character data, from text or a CDATA section; adjacent ones stay apart.
struct Text {
  std::string_view content;
};

struct Pi {
  std::string_view target;
  std::string_view data;
};

struct Element;
using Node = std::variant<const Element*, Text, Pi>;

// An element as written: names with their prefixes, no namespace resolved.
// Documents are at most 256 levels deep, so walks over the tree may recurse.
struct Element {
  std::string_view prefix;
  std::string_view local;
  Sequence<Namespace> namespaces;  // the start tag's declarations, in order
  Sequence<Attribute> attributes;  // the other attributes, in order
  Sequence<Node> children;

  // The first child element with that local name, any prefix.
  const Element* child(std::string_view local_name) const;
  std::vector<const Element*> child_elements() const;
  // The value of the first attribute with that local name, any prefix.
  std::optional<std::string_view> attr(std::string_view local_name) const;
  // The element's own text children joined.
  std::string text() const;
};

// Elements from the root down to, without, some element.
using Ancestors = std::vector<const Element*>;

// None when `target` is neither `root` nor under it.
std::optional<Ancestors> ancestors_of(const Element& root, const Element& target);

// A parsed document: its element and the processing instructions beside it.
// The elements, their lists and their texts live in `storage`, a few large
// blocks, and go with the document.
struct Document {
  std::vector<Pi> before_root;
  const Element* root = nullptr;
  std::vector<Pi> after_root;
  std::unique_ptr<std::pmr::monotonic_buffer_resource> storage;
  // Of the bytes it was read from; its canonical form is about as large.
  std::size_t source_size = 0;
};

}  // namespace kalvex::verify::c14n
