/*
 * Answers questions about component types in parsed markup: whether an element is a component or
 * its render, which surface a render draws on, which file holds a named component, and which
 * string block a method's value holds. A surface is settled by the first evidence found, from the
 * render's own attributes, then its returned value, then the elements in its body, which a
 * caller-supplied lookup maps to surfaces. Walking up from an inner element ends in that same
 * decision once it meets the render. Blocks and embedded values keep offsets, so positions can be
 * carried back to the source.
 */
#include "Wendril.Syntax/Code/ComponentScript.h"

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Markup/ScriptFiles.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

// Strips only space, tab, newline and carriage return. The result is a view into the caller's
// text, so it must not outlive it.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() &&
         (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\n' || s.front() == u'\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() &&
         (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\n' || s.back() == u'\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Compares names by exact case, and the first match ends the search. Callers test the returned
// pointer before reading it.
const std::u16string_view* ExactAttribute(const MarkupElement* element, std::u16string_view name) {
  for (const auto& a : element->Attributes) {
    if (a.Name == name) return a.ValueText();
  }
  return nullptr;
}

}  // namespace

// Null is accepted, so callers can pass a Parent directly. The extends value is compared untrimmed
// and case-sensitively.
bool ComponentScript::IsComponentType(const MarkupElement* element) {
  if (!element || element->Name != u"type") return false;
  const std::u16string_view* extends = ExactAttribute(element, u"extends");
  return extends && *extends == u"Component";
}

// The parent must itself be the component type; a fn named render deeper inside another element
// doesn't count.
bool ComponentScript::IsRender(const MarkupElement* element) {
  if (!element || element->Name != u"fn") return false;
  const std::u16string_view* name = ExactAttribute(element, u"name");
  return name && Trim(*name) == u"render" && IsComponentType(element->Parent);
}

bool ComponentScript::IsSurface(std::u16string_view name) {
  for (auto s : Surfaces) {
    if (s == name) return true;
  }
  return false;
}

namespace {

// The value a method returns: its value attribute, else its last return's.
const std::u16string_view* ReturnedValue(const MarkupElement& method) {
  if (const std::u16string_view* value = method.GetAttributeValue(u"value")) return value;
  const std::u16string_view* last = nullptr;
  for (const MarkupElement* child : method.ChildElements()) {
    // Each return overwrites the one before, so a last return without a value leaves null even if
    // an earlier one had a value. Returns nested inside other children aren't looked at.
    if (child->Name == u"return") last = child->GetAttributeValue(u"value");
  }
  return last;
}

// Depth first, each element before its children, as written.
std::optional<std::u16string> SurfaceWithin(const MarkupElement& method,
                                            ComponentScript::ElementSurface lookup) {
  std::vector<const MarkupElement*> pending;
  const std::vector<const MarkupElement*> top = method.ChildElements();
  // The stack pops from the back, so children go on in reverse to come off as written. For
  // children a, b it pushes b then a, pops a, and visits what is inside a before reaching b.
  for (auto it = top.rbegin(); it != top.rend(); ++it) pending.push_back(*it);
  while (!pending.empty()) {
    const MarkupElement* element = pending.back();
    pending.pop_back();
    // An echo settles the surface without the lookup, but only if no earlier element already gave
    // one.
    if (element->Name == u"echo") return std::u16string(u"terminal");
    if (lookup) {
      std::u16string_view name = element->Name;
      // The prefix is 8 characters long, so the lookup gets the same name whether or not the tag
      // was written with it.
      if (name.starts_with(u"Wendril.")) name.remove_prefix(8);
      if (auto surface = lookup(name)) return surface;
    }
    const std::vector<const MarkupElement*> children = element->ChildElements();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
  return std::nullopt;
}

}  // namespace

// An empty result means nothing showed the surface, and callers must handle that case. An explicit
// surface attribute wins and is returned trimmed as written, without being checked against the
// known surfaces.
std::optional<std::u16string> ComponentScript::SurfaceOf(const MarkupElement& render,
                                                         ElementSurface lookup) {
  if (const std::u16string_view* surface = render.GetAttributeValue(u"surface")) {
    return std::u16string(Trim(*surface));
  }
  if (const std::u16string_view* returns = render.GetAttributeValue(u"returns");
      returns && *returns == u"Component") {
    return std::u16string(u"page");
  }
  if (const std::u16string_view* value = ReturnedValue(render)) {
    // A value that is one lone block ends the search here: html gives page, markdown or latex
    // gives document, and another language or none gives no surface, even if the body holds
    // telling elements. Any other value falls through to the body search.
    if (auto block = ComponentScript::LeadingBlock(*value)) {
      const std::optional<std::u16string> language = block->Language();
      if (language && *language == u"html") return std::u16string(u"page");
      const std::u16string_view type = language ? StringBlock::ValueType(*language) : u"";
      if (type == u"markdown" || type == u"latex") return std::u16string(u"document");
      return std::nullopt;
    }
  }
  return SurfaceWithin(render, lookup);
}

// A page render has the bare key, while the others carry their surface: window gives
// render(window).
std::u16string ComponentScript::RenderKey(std::u16string_view surface) {
  if (surface == u"page") return u"render";
  return u"render(" + std::u16string(surface) + u")";
}

// Names not listed here, unknown ones included, fall through to the terminal wording.
std::u16string_view ComponentScript::SurfacePhrase(std::u16string_view surface) {
  if (surface == u"page") return u"a page";
  if (surface == u"window") return u"a window";
  if (surface == u"document") return u"a document";
  return u"the terminal";
}

std::u16string ComponentScript::NameTheSurface(std::u16string_view type) {
  return std::u16string(type) +
         u"'s render doesn't show where it draws. Name it: fn render(window), fn "
         u"render(terminal) or fn render(document).";
}

std::u16string ComponentScript::TwoRenders(std::u16string_view type, std::u16string_view surface) {
  return std::u16string(type) + u" has two render methods for " +
         std::u16string(SurfacePhrase(surface)) + u". Keep one.";
}

std::u16string ComponentScript::NoRenderFor(std::u16string_view type, std::u16string_view surface) {
  return std::u16string(type) + u" has no render for " + std::u16string(SurfacePhrase(surface)) +
         u". Add one to the component: fn render(" + std::u16string(surface) + u") { }.";
}

// Only direct children of a component type count, and the element name must equal one of the
// listed words exactly.
bool ComponentScript::IsNestedDeclaration(const MarkupElement* element) {
  if (!element) return false;
  bool nestable = false;
  for (auto word : NestedDeclarationWords) nestable = nestable || element->Name == word;
  return nestable && IsComponentType(element->Parent);
}

std::u16string ComponentScript::NestedOnlyInComponent(const MarkupElement& element) {
  // A missing name or a null parent becomes empty text, so the message can be built for a
  // top-level element too.
  auto name_of = [](const MarkupElement* e) {
    const std::u16string_view* name = e ? e->GetAttributeValue(u"name") : nullptr;
    return name ? std::u16string(Trim(*name)) : std::u16string();
  };
  const MarkupElement* parent = element.Parent;
  return u"Only a component can hold its own types, so " + element.Name + u" " + name_of(&element) +
         u" can't sit inside " + (parent ? parent->Name : u"") + u" " + name_of(parent) +
         u". Give it its own file.";
}

std::optional<std::u16string_view> ComponentScript::SurfaceOfElement(std::u16string_view package) {
  if (package == u"Wendril.UI") return u"window";
  if (package == u"Wendril.Terminal") return u"terminal";
  if (package == u"Wendril.Document") return u"document";
  return std::nullopt;
}

namespace {

// Looks at this one tag only, never its children, and gives nothing when no lookup was supplied.
std::optional<std::u16string> SurfaceOfTag(const MarkupElement& element,
                                           ComponentScript::ElementSurface lookup) {
  if (!lookup) return std::nullopt;
  std::u16string_view name = element.Name;
  if (name.starts_with(u"Wendril.")) name.remove_prefix(8);
  return lookup(name);
}

}  // namespace

// Starts at the element itself and climbs, so the nearest tag with a surface wins over the render
// around it. The flag separates two empty results: stopped at some other function, or found no
// evidence.
std::optional<std::u16string> ComponentScript::SurfaceAround(const MarkupElement& element,
                                                             ElementSurface lookup,
                                                             bool& in_other_function) {
  in_other_function = false;
  for (const MarkupElement* at = &element; at; at = at->Parent) {
    // Must come before the fn test, since a render is itself a fn and would otherwise be taken for
    // another function. An empty answer is passed on with the flag still false.
    if (IsRender(at)) return SurfaceOf(*at, lookup);
    if (at->Name == u"fn") {
      in_other_function = true;
      return std::nullopt;
    }
    if (auto surface = SurfaceOfTag(*at, lookup)) return surface;
  }
  return std::nullopt;
}

std::optional<std::u16string> ComponentScript::SurfaceAt(const MarkupElement& element,
                                                         ElementSurface lookup) {
  bool in_other_function = false;
  auto surface = SurfaceAround(element, lookup, in_other_function);
  // The terminal is the default only when no other function encloses the element; inside one, the
  // surface stays unknown.
  if (!surface && !in_other_function) return std::u16string(u"terminal");
  return surface;
}

// Lists surfaces in written order and keeps duplicates, so two renders for one surface appear
// twice. Renders with no known surface are left out, so the count can be lower than the number of
// renders.
std::vector<std::u16string> ComponentScript::RenderSurfaces(const MarkupElement& type,
                                                            ElementSurface lookup) {
  std::vector<std::u16string> out;
  for (const MarkupElement* child : type.ChildElements()) {
    if (!IsRender(child)) continue;
    if (auto surface = SurfaceOf(*child, lookup)) out.push_back(std::move(*surface));
  }
  return out;
}

// Collects the descendants depth first in written order, without the element itself. The pointers
// belong to the document, which must outlive the list. An explicit stack keeps deep nesting off
// the call stack.
std::vector<const MarkupElement*> ComponentScript::Within(const MarkupElement& element) {
  std::vector<const MarkupElement*> out;
  std::vector<const MarkupElement*> pending;
  const auto top = element.ChildElements();
  for (auto it = top.rbegin(); it != top.rend(); ++it) pending.push_back(*it);
  while (!pending.empty()) {
    const MarkupElement* at = pending.back();
    pending.pop_back();
    out.push_back(at);
    const auto children = at->ChildElements();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
  return out;
}

std::u16string ComponentScript::Tag(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"/\\");
  std::u16string_view file = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  for (auto extension : FileExtensions) {
    // The size test keeps a file whose whole name is an extension from becoming an empty tag. The
    // first listed extension that fits is removed, so list order matters if one ends with another.
    if (file.size() > extension.size() && TextCase::EndsWithIgnoringCase(file, extension)) {
      return std::u16string(file.substr(0, file.size() - extension.size()));
    }
  }
  return std::u16string(file);
}

// Gives one candidate per known extension, in list order. Folder ui and name Card give ui/card
// plus each extension; the folder's case is kept, and an empty folder adds no separator.
std::vector<std::u16string> ComponentScript::Paths(std::u16string_view folder,
                                                   std::u16string_view name) {
  std::u16string base(folder);
  if (!base.empty() && base.back() != u'/' && base.back() != u'\\') base += u'/';
  base += TextCase::ToLowerInvariant(name);
  std::vector<std::u16string> out;
  out.reserve(FileExtensions.size());
  for (auto extension : FileExtensions) out.push_back(base + std::u16string(extension));
  return out;
}

// With only scripts or only a page on disk, the first existing path is returned unread. When both
// exist, a script wins only if it parses to a component of the wanted name; otherwise the page
// does.
std::optional<std::u16string> ComponentScript::FindFile(std::u16string_view folder,
                                                        std::u16string_view name,
                                                        const Exists& exists,
                                                        const ReadText& read) {
  std::vector<std::u16string> scripts;
  std::optional<std::u16string> page;
  for (std::u16string& path : Paths(folder, name)) {
    if (!exists(path)) continue;
    if (ScriptFiles::IsScript(path)) {
      scripts.push_back(std::move(path));
    } else if (!page) {
      page = std::move(path);
    }
  }
  if (scripts.empty()) return page;
  if (!page) return scripts.front();
  for (const std::u16string& path : scripts) {
    // A missing reader or an unreadable script counts as no match, so the search moves on and may
    // end with the page.
    std::optional<std::u16string> text = read ? read(path) : std::nullopt;
    if (!text) continue;
    auto source = std::make_shared<const SourceText>(std::move(*text));
    const MarkupDocument document = TextCase::EndsWithIgnoringCase(path, u".wendril")
                                        ? CodeParser::Parse(source)
                                        : MarkupParser::Parse(source, DocumentKind::Script);
    if (FindType(document, name)) return path;
  }
  return page;
}

// Dashes and underscores are dropped from the wanted name only, and case is ignored: user-card
// finds UserCard or UserCardComponent. The first match in document order wins, and the pointer
// belongs to the document.
const MarkupElement* ComponentScript::FindType(const MarkupDocument& document,
                                               std::u16string_view name) {
  std::u16string wanted;
  for (char16_t c : name) {
    if (c != u'-' && c != u'_') wanted += c;
  }
  const std::u16string suffixed = wanted + u"Component";
  std::vector<const MarkupElement*> tops;
  for (const auto& node : document.Nodes) {
    const MarkupElement* element = AsElement(node.get());
    if (!element) continue;
    // A wendril root is only a wrapper, so its children are searched as if they stood at the top
    // level.
    if (element->Name == u"wendril") {
      for (const MarkupElement* child : element->ChildElements()) tops.push_back(child);
    } else {
      tops.push_back(element);
    }
  }
  for (const MarkupElement* element : tops) {
    if (!IsComponentType(element)) continue;
    const std::u16string_view* type_name = element->GetAttributeValue(u"name");
    if (type_name && (TextCase::EqualsIgnoringCase(*type_name, wanted) ||
                      TextCase::EqualsIgnoringCase(*type_name, suffixed))) {
      return element;
    }
  }
  return nullptr;
}

// A written returns attribute wins on any element. The defaults apply only to render and style
// functions directly inside a component type.
std::optional<std::u16string> ComponentScript::Returns(const MarkupElement& element) {
  if (const std::u16string_view* returns = element.GetAttributeValue(u"returns")) {
    return std::u16string(Trim(*returns));
  }
  if (element.Name != u"fn" || !IsComponentType(element.Parent)) return std::nullopt;
  const std::u16string_view* name = element.GetAttributeValue(u"name");
  const std::u16string_view method = name ? Trim(*name) : std::u16string_view();
  if (method == u"render") return std::u16string(u"Component");
  if (method == u"style") return std::u16string(u"ComponentStyle");
  return std::nullopt;
}

// Accepts a value only if it is a single block with nothing but white space around it, so a block
// followed by more of an expression is refused.
std::optional<StringBlock> ComponentScript::LeadingBlock(std::u16string_view value) {
  std::size_t at = 0;
  while (at < value.size() && CharClass::IsWhiteSpace(value[at])) ++at;
  // Reading starts at an index into the whole value rather than a trimmed copy, so the block's
  // positions stay valid for value, which BlockText relies on.
  auto block = StringBlock::Read(value, static_cast<int32_t>(at));
  if (!block) return std::nullopt;
  for (auto i = static_cast<std::size_t>(block->End); i < value.size(); ++i) {
    if (!CharClass::IsWhiteSpace(value[i])) return std::nullopt;
  }
  return block;
}

std::optional<StringBlock> ComponentScript::HtmlBlock(const MarkupElement& method,
                                                      std::u16string_view value) {
  if (Returns(method) != u"Component") return std::nullopt;
  auto block = LeadingBlock(value);
  // An absent language compares unequal to the literal, so a block without one is refused here as
  // well.
  if (!block || block->Language() != u"html") return std::nullopt;
  return block;
}

std::optional<StringBlock> ComponentScript::StyleBlock(const MarkupElement& method,
                                                       std::u16string_view value) {
  if (Returns(method) != u"ComponentStyle") return std::nullopt;
  auto block = LeadingBlock(value);
  if (!block) return std::nullopt;
  const auto language = block->Language();
  if (language != u"css" && language != u"wd.css") return std::nullopt;
  return block;
}

bool ComponentScript::IsSource(const StringBlock& block) {
  const auto language = block.Language();
  if (!language) return false;
  const std::u16string_view type = StringBlock::ValueType(*language);
  return type == u"markdown" || type == u"latex";
}

std::optional<StringBlock> ComponentScript::SourceBlock(const MarkupElement& method,
                                                        std::u16string_view value) {
  // Any written returns attribute rules the method out, whatever it says. A surface attribute may
  // be absent, but if present it must be document.
  if (!IsRender(&method) || method.GetAttributeValue(u"returns")) return std::nullopt;
  if (const std::u16string_view* surface = method.GetAttributeValue(u"surface");
      surface && Trim(*surface) != u"document") {
    return std::nullopt;
  }
  auto block = LeadingBlock(value);
  if (!block || !IsSource(*block)) return std::nullopt;
  return block;
}

// Maps twice: the block's offsets lead from its text to the value, and the value's lead on to the
// source. The result needs one offset per character plus one for the end.
DecodedText ComponentScript::BlockText(const StringBlock& block, const DecodedText& value) {
  std::vector<int32_t> offsets;
  offsets.reserve(block.Offsets.size());
  for (int32_t index : block.Offsets) offsets.push_back(value.ToSource(index));
  // Fills a short table by counting on from the last offset: three characters with offsets 10, 11
  // become 10, 11, 12, 13. An empty table starts at the block's body, and the resize below cuts
  // any excess.
  while (offsets.size() < block.Text.size() + 1) {
    offsets.push_back(offsets.empty() ? value.ToSource(block.BodyStart) : offsets.back() + 1);
  }
  offsets.resize(block.Text.size() + 1);
  return DecodedText(block.Text, std::move(offsets));
}

// Finds braces that hold an expression and leaves ordinary LaTeX groups alone. In x{$a}y, open is
// 1 and close is 4, the text is $a, and the search resumes at 5.
std::vector<ComponentScript::LatexValue> ComponentScript::LatexValues(const DecodedText& body) {
  std::vector<LatexValue> out;
  std::u16string_view text = body.Value();
  size_t i = 0;
  while ((i = text.find(u'{', i)) != std::u16string::npos) {
    const size_t open = i;
    size_t j = open + 1;
    while (j < text.size() && (text[j] == u' ' || text[j] == u'\t')) ++j;
    // Past spaces and tabs, the brace must be followed by $ or @ and then a letter or underscore.
    const bool starts = j + 1 < text.size() && (text[j] == u'$' || text[j] == u'@') &&
                        (CharClass::IsLetter(text[j + 1]) || text[j + 1] == u'_');
    if (!starts) {
      ++i;
      continue;
    }
    // Counts nested braces so that one inside the expression doesn't end it early.
    int depth = 1;
    size_t close = open + 1;
    for (; close < text.size(); ++close) {
      if (text[close] == u'{') ++depth;
      if (text[close] == u'}' && --depth == 0) break;
    }
    if (close >= text.size()) {
      // Moves on by one character only, so a later brace still gets its chance: in {$a {$b} the
      // first never closes, but the second is found.
      ++i;
      continue;
    }
    const std::u16string_view inner(text.data() + open + 1, close - open - 1);
    // Text that doesn't parse as an expression is treated as plain LaTeX, with no error reported.
    if (!ExpressionParser::ParseExpression(inner).Errors.empty()) {
      ++i;
      continue;
    }
    std::vector<int32_t> offsets;
    // Includes the closing brace, whose position serves as the end offset, making the table one
    // longer than the text.
    for (size_t k = open + 1; k <= close; ++k)
      offsets.push_back(body.ToSource(static_cast<int32_t>(k)));
    out.push_back({DecodedText(std::u16string(inner), std::move(offsets)),
                   static_cast<int32_t>(open), static_cast<int32_t>(close)});
    // Resuming after the closing brace keeps the found values from overlapping or nesting.
    i = close + 1;
  }
  return out;
}

}  // namespace Wendril::Syntax
