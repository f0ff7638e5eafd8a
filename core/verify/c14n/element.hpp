#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kalvex::verify::c14n {

struct Namespace {
  std::string prefix;  // empty for the default namespace
  std::string uri;     // empty undeclares
};

struct Attribute {
  std::string prefix;
  std::string local;
  std::string value;
};

// Character data, from text or a CDATA section; adjacent ones stay apart.
struct Text {
  std::string content;
};

struct Pi {
  std::string target;
  std::string data;
};

struct Element;
using Node = std::variant<std::unique_ptr<Element>, Text, Pi>;

// An element as written: names with their prefixes, no namespace resolved.
// Documents are at most 256 levels deep, so walks over the tree may recurse.
struct Element {
  std::string prefix;
  std::string local;
  std::vector<Namespace> namespaces;  // the start tag's declarations, in order
  std::vector<Attribute> attributes;  // the other attributes, in order
  std::vector<Node> children;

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
struct Document {
  std::vector<Pi> before_root;
  std::unique_ptr<Element> root;
  std::vector<Pi> after_root;
};

}  // namespace kalvex::verify::c14n
