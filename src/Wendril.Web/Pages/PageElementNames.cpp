/*
 * Answers what a tag name means to the page language by looking it up in two constant tables.
 * Control elements are found by a linear search that also yields their flags, and HTML and SVG
 * names through a hash set built on first use. Both lookups ignore ASCII case. CanBeComponent
 * combines the two, so a name added to either table also stops being usable for a component unless
 * it has a hyphen or the component flag.
 */
#include "Wendril.Web/Pages/PageElementNames.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Web {

namespace {

// Flags is a sum of the bit constants in PageElementNames.
struct ControlName {
  std::u16string_view Name;
  std::uint8_t Flags;
};

// 3 is control plus own line, 7 adds the dedented body, 15 adds the component bit, and 1 is
// control alone. A row with 0 makes the name known to IsPageElement and reserved, though IsControl
// says false for it.
constexpr ControlName kControls[] = {
    {u"let", 3},         {u"set", 3},       {u"do", 3},    {u"if", 7},       {u"elif", 7},
    {u"else", 7},        {u"for", 7},       {u"while", 7}, {u"match", 7},    {u"case", 7},
    {u"default", 7},     {u"layout", 7},    {u"prop", 7},  {u"markdown", 7}, {u"respond", 7},
    {u"include", 7},     {u"state", 7},     {u"slot", 1},  {u"live", 1},     {u"import", 0},
    {u"placeholder", 0}, {u"redirect", 15},
};

// HTML elements, then SVG and MathML names, then retired HTML names.
constexpr std::u16string_view kHtmlNames[] = {
    u"a",
    u"abbr",
    u"address",
    u"area",
    u"article",
    u"aside",
    u"audio",
    u"b",
    u"base",
    u"bdi",
    u"bdo",
    u"blockquote",
    u"body",
    u"br",
    u"button",
    u"canvas",
    u"caption",
    u"cite",
    u"code",
    u"col",
    u"colgroup",
    u"data",
    u"datalist",
    u"dd",
    u"del",
    u"details",
    u"dfn",
    u"dialog",
    u"div",
    u"dl",
    u"dt",
    u"em",
    u"embed",
    u"fieldset",
    u"figcaption",
    u"figure",
    u"footer",
    u"form",
    u"h1",
    u"h2",
    u"h3",
    u"h4",
    u"h5",
    u"h6",
    u"head",
    u"header",
    u"hgroup",
    u"hr",
    u"html",
    u"i",
    u"iframe",
    u"img",
    u"input",
    u"ins",
    u"kbd",
    u"label",
    u"legend",
    u"li",
    u"link",
    u"main",
    u"map",
    u"mark",
    u"menu",
    u"meta",
    u"meter",
    u"nav",
    u"noscript",
    u"object",
    u"ol",
    u"optgroup",
    u"option",
    u"output",
    u"p",
    u"param",
    u"picture",
    u"pre",
    u"progress",
    u"q",
    u"rp",
    u"rt",
    u"ruby",
    u"s",
    u"samp",
    u"script",
    u"search",
    u"section",
    u"select",
    u"small",
    u"source",
    u"span",
    u"strong",
    u"style",
    u"sub",
    u"summary",
    u"sup",
    u"table",
    u"tbody",
    u"td",
    u"template",
    u"textarea",
    u"tfoot",
    u"th",
    u"thead",
    u"time",
    u"title",
    u"tr",
    u"track",
    u"u",
    u"ul",
    u"var",
    u"video",
    u"wbr",
    u"svg",
    u"math",
    u"path",
    u"g",
    u"circle",
    u"rect",
    u"line",
    u"polyline",
    u"polygon",
    u"ellipse",
    u"text",
    u"tspan",
    u"defs",
    u"use",
    u"symbol",
    u"clippath",
    u"mask",
    u"pattern",
    u"lineargradient",
    u"radialgradient",
    u"stop",
    u"filter",
    u"image",
    u"foreignobject",
    u"marker",
    u"view",
    u"center",
    u"font",
    u"marquee",
    u"frame",
    u"frameset",
    u"noframes",
    u"big",
    u"tt",
    u"strike",
    u"acronym",
    u"applet",
};

// Returns the table row, or null for other names. The length bounds match the shortest names
// ("do", "if") and the longest ("placeholder", 11 letters), so a name outside them is found only
// if the bounds change too.
const ControlName* FindControl(std::u16string_view name) {
  // Control names are short ASCII words: a length check first keeps the common miss cheap.
  if (name.size() < 2 || name.size() > 11) return nullptr;
  for (const ControlName& c : kControls) {
    if (c.Name.size() == name.size() && Syntax::TextCase::EqualsAscii(c.Name, name)) return &c;
  }
  return nullptr;
}

}  // namespace

// 0 is returned both for an unknown name and for import and placeholder; IsPageElement tells them
// apart.
std::uint8_t PageElementNames::Flags(std::u16string_view name) {
  const ControlName* found = FindControl(name);
  return found ? found->Flags : 0;
}

bool PageElementNames::IsPageElement(std::u16string_view name) {
  return FindControl(name) != nullptr;
}

// A row with flags 0 is reserved as well, since it lacks the component bit. In this table only
// redirect is not reserved.
bool PageElementNames::IsReserved(std::u16string_view name) {
  const ControlName* found = FindControl(name);
  return found && !(found->Flags & kFreeForComponent);
}

// The set holds views into the constant table, which lives as long as the program. C++ builds a
// local static once even when several threads arrive together.
bool PageElementNames::IsHtmlOrSvg(std::u16string_view name) {
  // Every element of every page asks, so the names sit in a set; they are all ASCII.
  static const std::unordered_set<std::u16string_view> names(std::begin(kHtmlNames),
                                                             std::end(kHtmlNames));
  const bool lower =
      std::none_of(name.begin(), name.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; });
  if (lower) return names.count(name) > 0;
  // Only a name with capitals pays for a folded copy: "linearGradient" is looked up as
  // "lineargradient", so table entries must be in lower case.
  const std::u16string folded = Syntax::TextCase::ToLowerAscii(name);
  return names.count(folded) > 0;
}

// A hyphen decides first, so "user-card" may be a component whatever the tables hold. Without one,
// "card" may, while "form" (HTML) and "slot" (reserved) may not.
bool PageElementNames::CanBeComponent(std::u16string_view tag) {
  if (tag.find(u'-') != std::u16string_view::npos) return true;
  return !IsHtmlOrSvg(tag) && !IsReserved(tag);
}

}  // namespace Wendril::Web
