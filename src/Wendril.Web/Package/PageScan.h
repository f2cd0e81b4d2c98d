// The pattern-based HTML reading of headless page visits: opening tags found by one scan, the
// raw attributes, the end of an element, a page's words and the live blocks' ownership. There
// is no document tree; every call scans the HTML it is given. Used by `PageVisit`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Web {

// One opening tag: "<", a name, its attribute text and ">"; views into the scanned HTML.
struct PageTag {
  std::size_t Start = 0;
  std::size_t Length = 0;
  std::u16string_view Name;
  std::u16string_view Attributes;
  std::size_t End() const { return Start + Length; }
  bool SelfClosed() const { return Length >= 2 && Attributes.ends_with(u'/'); }
};

struct PageScan {
  // Every opening tag, in document order. Closing tags, comments and declarations are not tags.
  static std::vector<PageTag> Tags(std::u16string_view html);
  // The opening tag that starts at `at` (a "<"), or none.
  static std::optional<PageTag> TagAt(std::u16string_view html, std::size_t at);
  // The raw value of `name="..."` (still HTML-encoded), or none.
  static std::optional<std::u16string_view> Attribute(const PageTag& tag, std::u16string_view name);
  // The decoded value, or none.
  static std::optional<std::u16string> Decoded(const PageTag& tag, std::u16string_view name);
  // The index just after the element the tag opens.
  static std::size_t ElementEnd(std::u16string_view html, const PageTag& tag);
  // The page's words: no tags, scripts or styles, references decoded, runs of spaces made one.
  static std::u16string Text(std::u16string_view html);
  // The tags after this one's start and before its element's end.
  static std::vector<PageTag> Inside(std::u16string_view html, const PageTag& tag);
  // Whether the tag is a live block's root.
  static bool IsBlock(const PageTag& tag);
  // The tags inside a live block that no live block nested in it holds.
  static std::vector<PageTag> OwnedBy(std::u16string_view html, const PageTag& block);
  // The words of the innermost label around an index, or none.
  static std::optional<std::u16string> EnclosingLabel(std::u16string_view html, std::size_t index);
  // HTML character references decoded.
  static std::u16string Decode(std::u16string_view text);
  static bool IsVoid(std::u16string_view name);
};

}  // namespace Wendril::Web
