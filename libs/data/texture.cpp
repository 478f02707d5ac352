/*
 * Reads texture references out of definition elements and picks among them by seed or id. Parsing
 * recurses, because choices and alternatives are themselves read as textures, and the resulting
 * tree owns its parts. Resolving and looking up return references or pointers into that tree, so
 * they last no longer than it does.
 */
#include "data/texture.hpp"

#include "base/numbers.hpp"
#include "data/number.hpp"

namespace qlm::data {
namespace {

// The element that holds the texture: the first child of the first of these names present, in
// this order of names, else the element itself.
const Element& texture_element(const Element& e) {
  for (std::string_view name : {"Texture", "AnimatedTexture", "RemoteTexture", "RandomTexture"}) {
    if (const Element* found = e.child(name)) return *found;
  }
  return e;
}

}  // namespace

SheetCell parse_sheet_cell(const std::vector<Element>& children) {
  SheetCell cell;
  if (const Element* file = find_element(children, "File")) cell.file = file->text;
  if (const Element* index = find_element(children, "Index"))
    cell.index = whole_number(parse_number(index->text));
  return cell;
}

TextureRef parse_texture_ref(const Element& e) {
  TextureRef ref;
  const Element& t = texture_element(e);
  if (t.name == "Texture") {
    ref.kind = TextureKind::Texture;
    ref.cell = parse_sheet_cell(t.children);
  } else if (t.name == "AnimatedTexture") {
    ref.kind = TextureKind::AnimatedTexture;
    ref.cell = parse_sheet_cell(t.children);
  } else if (t.name == "RandomTexture") {
    ref.kind = TextureKind::RandomTexture;
    ref.choices.reserve(t.children.size());
    // An entry that is itself a RandomTexture is searched for a Texture child first, so it yields
    // that child and not a nested list.
    for (const Element& choice : t.children) ref.choices.push_back(parse_texture_ref(choice));
  } else if (t.name == "RemoteTexture") {
    ref.kind = TextureKind::RemoteTexture;
  }
  // Alternatives and the mask are taken from the outer element, not from the texture element found
  // inside it. For a repeated id the last alternative wins, and one without an id is stored under
  // 0.
  for (const Element& child : e.children) {
    if (child.name == "AltTexture") {
      ref.alternatives.insert_or_assign(child.attr_int("id", 0), parse_texture_ref(child));
    }
  }
  if (const Element* mask = e.child("Mask")) ref.mask = parse_sheet_cell(mask->children);
  return ref;
}

std::optional<TextureRef> parse_child_texture_ref(const Element& element, std::string_view tag) {
  const Element* child = element.child(tag);
  return child ? std::optional<TextureRef>(parse_texture_ref(*child)) : std::nullopt;
}

const TextureRef& TextureRef::resolve(int32_t seed) const {
  const TextureRef* r = this;
  while (r->kind == TextureKind::RandomTexture && !r->choices.empty()) {
    const int32_t count = base::clamp_cast<int32_t>(r->choices.size());
    // With three choices, seed -1 gives 2. The % operator would give -1, which becomes a huge
    // index once cast.
    r = &r->choices[static_cast<size_t>(base::euclid_rem(seed, count))];
  }
  return *r;
}

const TextureRef* TextureRef::alternative(int32_t id) const {
  const auto found = alternatives.find(id);
  return found == alternatives.end() ? nullptr : &found->second;
}

}  // namespace qlm::data
