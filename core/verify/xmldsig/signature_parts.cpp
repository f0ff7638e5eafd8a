/*
 * Sorts the children of a Signature into named parts and refuses a layout it does not expect.
 * `signature_parts` first lists the children of the Signature, then those of its SignedInfo, and
 * consumes each list from the front with an index, so an element out of place stops the match
 * instead of being skipped. `is_content_bearing` then tells which Objects hold more than signature
 * properties.
 */
#include "core/verify/xmldsig/signature_parts.hpp"

#include <initializer_list>

#include "core/verify/xmldsig/algorithms.hpp"
#include "core/verify/xmldsig/text.hpp"

namespace kalvex::verify::xmldsig {
namespace {

// The child elements in the XML Signature namespace, or none when a child is
// anything else: another element, text other than white space, or a
// processing instruction.
std::optional<std::vector<Scoped>> dsig_element_children(const Scoped& parent) {
  std::vector<Scoped> out;
  for (const auto& node : parent.element->children) {
    if (const auto* text = std::get_if<c14n::Text>(&node)) {
      if (!is_whitespace_only(text->content)) return std::nullopt;
    } else if (const auto* child = std::get_if<const c14n::Element*>(&node)) {
      // The child's own declarations are applied first, because it may declare the very prefix it
      // uses.
      Scoped scoped = parent.below(**child);
      if (scoped.namespace_uri() != kDsigNamespace) return std::nullopt;
      out.push_back(std::move(scoped));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Takes the children named in `names` from the front of `children`, in order,
// each exactly once.
bool take_in_order(std::vector<Scoped>& children, std::size_t& at,
                   std::initializer_list<std::string_view> names, std::vector<Scoped>& taken) {
  for (const auto name : names) {
    // The index moves past matched children only, so the caller goes on from the first one not
    // taken. After a false result some children may already be moved out, and the list must be
    // dropped.
    if (at == children.size() || children[at].element->local != name) return false;
    taken.push_back(std::move(children[at++]));
  }
  return true;
}

}  // namespace

std::optional<SignatureParts> signature_parts(const Scoped& signature) {
  auto children = dsig_element_children(signature);
  if (!children) return std::nullopt;
  std::size_t at = 0;
  std::vector<Scoped> head;
  if (!take_in_order(*children, at, {"SignedInfo", "SignatureValue"}, head)) return std::nullopt;
  std::optional<Scoped> key_info;
  // One KeyInfo at most is taken here. With SignedInfo, SignatureValue, KeyInfo, KeyInfo the index
  // stands at 3 afterwards, and the loop below refuses the second KeyInfo because it is not an
  // Object.
  if (at < children->size() && (*children)[at].element->local == "KeyInfo") {
    key_info = std::move((*children)[at++]);
  }
  std::vector<Scoped> objects;
  for (; at < children->size(); ++at) {
    if ((*children)[at].element->local != "Object") return std::nullopt;
    objects.push_back(std::move((*children)[at]));
  }

  auto info_children = dsig_element_children(head[0]);
  if (!info_children) return std::nullopt;
  std::size_t info_at = 0;
  std::vector<Scoped> methods;
  if (!take_in_order(*info_children, info_at, {"CanonicalizationMethod", "SignatureMethod"},
                     methods)) {
    return std::nullopt;
  }
  std::vector<Scoped> references;
  // An empty list of references passes here; `verify_signature_with` refuses it with a text of its
  // own.
  for (; info_at < info_children->size(); ++info_at) {
    if ((*info_children)[info_at].element->local != "Reference") return std::nullopt;
    references.push_back(std::move((*info_children)[info_at]));
  }
  return SignatureParts{std::move(head[0]),    std::move(methods[0]), std::move(methods[1]),
                        std::move(references), std::move(head[1]),    std::move(key_info),
                        std::move(objects)};
}

bool is_content_bearing(const Scoped& object) {
  const c14n::Element* only_child = nullptr;
  for (const auto& node : object.element->children) {
    if (const auto* text = std::get_if<c14n::Text>(&node)) {
      if (!is_whitespace_only(text->content)) return true;
    } else if (const auto* child = std::get_if<const c14n::Element*>(&node)) {
      // A second child element is content even if both are QualifyingProperties.
      if (only_child != nullptr) return true;
      only_child = *child;
    } else {
      return true;
    }
  }
  // An Object that is empty or holds just white space counts as content, so it has to be covered
  // by a reference like any other.
  if (only_child == nullptr) return true;
  const Scoped qualifying = object.below(*only_child);
  return !(only_child->local == "QualifyingProperties" &&
           is_xades_namespace(qualifying.namespace_uri()));
}

}  // namespace kalvex::verify::xmldsig
