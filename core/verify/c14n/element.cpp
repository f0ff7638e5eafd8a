/*
 * Reads a parsed element tree without changing it. The lookups on an element see its direct
 * children or attributes and go by local name alone, while ancestors_of searches the whole tree
 * and compares addresses, so an equal copy of the target is not found.
 */
#include "core/verify/c14n/element.hpp"

#include <utility>

namespace kalvex::verify::c14n {

const Element* Element::child(std::string_view local_name) const {
  for (const auto& node : children) {
    const auto* element = std::get_if<const Element*>(&node);
    if (element != nullptr && (*element)->local == local_name) return *element;
  }
  return nullptr;
}

std::vector<const Element*> Element::child_elements() const {
  std::vector<const Element*> out;
  for (const auto& node : children) {
    if (const auto* element = std::get_if<const Element*>(&node)) {
      out.push_back(*element);
    }
  }
  return out;
}

std::optional<std::string_view> Element::attr(std::string_view local_name) const {
  for (const auto& attribute : attributes) {
    if (attribute.local == local_name) return attribute.value;
  }
  return std::nullopt;
}

std::string Element::text() const {
  std::string out;
  for (const auto& node : children) {
    if (const auto* text = std::get_if<Text>(&node)) out += text->content;
  }
  return out;
}

std::optional<Ancestors> ancestors_of(const Element& root, const Element& target) {
  // The root has an empty path, which differs from the nullopt of an element not found.
  if (&root == &target) return Ancestors{};
  // Depth first without recursion: each entry is an element and the index of
  // its next child to visit.
  std::vector<std::pair<const Element*, std::size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [element, next] = stack.back();
    if (next == element->children.size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before the push below, which may leave these references dangling.
    const auto* child = std::get_if<const Element*>(&element->children[next++]);
    if (child == nullptr) continue;
    if (*child == &target) {
      Ancestors path;
      // The stack is the open path: for a target in a in root it holds root, a.
      for (const auto& entry : stack) path.push_back(entry.first);
      return path;
    }
    stack.emplace_back(*child, 0);
  }
  return std::nullopt;
}

}  // namespace kalvex::verify::c14n
