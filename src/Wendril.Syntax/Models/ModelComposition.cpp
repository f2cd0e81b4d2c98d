/*
 * Turns the text that names a model's bases into Base entries, and merges settings into one map.
 * TryReadBases strips the outer brackets, Split cuts the text at top-level commas, and ReadItem
 * reads each item's name and bracket settings, with ReadValue checking the values. Merge is a
 * separate step that takes the bases in order and lets later writes win. BaseOptions links the
 * two: it limits both the settings a base may be given in brackets and those taken from the
 * model's own.
 */
#include "Wendril.Syntax/Models/ModelComposition.h"

#include <set>

#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Models/ModelNames.h"
#include "Wendril.Syntax/Text/Quotes.h"

namespace Wendril::Syntax {
namespace {

// Returns a view into the same characters, so the items cut from a text are valid only as long as
// that text.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == u'\n' ||
                           text.front() == u'\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\n' ||
                           text.back() == u'\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The index of the bracket that closes the one at `open`, or npos; quotes are skipped.
std::size_t Closing(std::u16string_view text, std::size_t open) {
  // One depth counts all three kinds of bracket together. It starts at zero, so text[open] must
  // itself be an opening bracket.
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"' || c == u'\'') {
      const std::int32_t end = Quotes::Close(text, static_cast<std::int32_t>(i));
      if (end < 0) return std::u16string_view::npos;
      i = static_cast<std::size_t>(end);
    } else if (c == u'(' || c == u'[' || c == u'{') {
      ++depth;
    } else if (c == u')' || c == u']' || c == u'}') {
      if (--depth == 0) return i;
      if (depth < 0) return std::u16string_view::npos;
    }
  }
  return std::u16string_view::npos;
}

// The parts of a text between top-level commas, trimmed; false when brackets or quotes don't
// close.
bool Split(std::u16string_view text, std::vector<std::u16string_view>& parts) {
  // Quoted and bracketed stretches are jumped over whole, so "UID, Publishable(hidden: [a, b])"
  // gives two parts, not three. Parts found before a failure stay in the vector.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c == u'{') {
      const std::size_t end =
          c == u'"' || c == u'\''
              ? static_cast<std::size_t>(Quotes::Close(text, static_cast<std::int32_t>(i)))
              : Closing(text, i);
      // An unclosed quote gives a negative index, which the cast turns into a huge one; the range
      // test catches it.
      if (end == std::u16string_view::npos || end >= text.size()) return false;
      i = end;
    } else if (c == u')' || c == u']' || c == u'}') {
      return false;
    } else if (c == u',') {
      parts.push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  // The last part has no comma after it. It is added even when empty, so a trailing comma gives an
  // empty part and callers must deal with it.
  parts.push_back(Trim(text.substr(start)));
  return true;
}

// Checks the characters only: an optional sign, then digits, dots and underscores with at least
// one digit. "1_000" passes and "-" doesn't.
bool IsNumber(std::u16string_view text) {
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) text.remove_prefix(1);
  bool digit = false;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c != u'.' && c != u'_') {
      return false;
    }
  }
  return digit;
}

// A setting's value as the text it stands for: a bare name, a literal without interpolation,
// or a list as written.
bool ReadValue(std::u16string_view value, std::u16string& text) {
  if (value.empty()) return false;
  if (ModelNames::IsName(value)) {
    text = std::u16string(value);
    return true;
  }
  if (value.front() == u'[') {
    // The first bracket must close at the very end, so "[a] b" is refused. The list keeps its
    // brackets and isn't looked into further.
    if (Closing(value, 0) != value.size() - 1) return false;
    text = std::u16string(value);
    return true;
  }
  if (value.front() == u'"' || value.front() == u'\'') {
    if (Quotes::Close(value, 0) != static_cast<std::int32_t>(value.size()) - 1) return false;
    // In double quotes a "{" counts as interpolation and is refused; in single quotes it is plain
    // text.
    if (value.front() == u'"' && value.find(u'{') != std::u16string_view::npos) return false;
    text = Quotes::Decode(value, 1, static_cast<std::int32_t>(value.size()) - 1, value.front());
    return true;
  }
  if (IsNumber(value)) {
    text = std::u16string(value);
    return true;
  }
  return false;
}

bool IsBaseOption(std::u16string_view name) {
  for (std::u16string_view option : ModelComposition::BaseOptions()) {
    if (option == name) return true;
  }
  return false;
}

// One item: a name, or a call of a name whose arguments are settings.
enum class ItemResult { Ok, NotName, BadOption };

// Expects a trimmed item. The name is stored before the arguments are read, because the caller's
// BadOption message shows it.
ItemResult ReadItem(std::u16string_view item, ModelComposition::Base& base) {
  if (ModelNames::IsName(item)) {
    base.Name = std::u16string(item);
    return ItemResult::Ok;
  }
  const std::size_t open = item.find(u'(');
  if (open == std::u16string_view::npos || item.back() != u')') return ItemResult::NotName;
  const std::u16string_view callee = Trim(item.substr(0, open));
  // The bracket must close at the item's last character, which refuses forms such as "A(x)(y)".
  if (!ModelNames::IsName(callee) || Closing(item, open) != item.size() - 1) {
    return ItemResult::NotName;
  }
  base.Name = std::u16string(callee);
  const std::u16string_view inside = Trim(item.substr(open + 1, item.size() - open - 2));
  if (inside.empty()) return ItemResult::Ok;
  std::vector<std::u16string_view> arguments;
  if (!Split(inside, arguments)) return ItemResult::NotName;
  for (std::u16string_view argument : arguments) {
    std::u16string name;
    std::u16string text;
    if (ModelNames::IsName(argument)) {
      name = std::u16string(argument);
      // An option written alone is switched on: "A(timestamps)" reads like "A(timestamps: true)".
      text = u"true";
    } else {
      // The first colon ends the name, so a quoted value may hold colons of its own.
      const std::size_t colon = argument.find(u':');
      if (colon == std::u16string_view::npos) return ItemResult::BadOption;
      name = std::u16string(Trim(argument.substr(0, colon)));
      if (!ReadValue(Trim(argument.substr(colon + 1)), text)) return ItemResult::BadOption;
    }
    // A repeated option is an error here, whereas Merge lets a later value replace an earlier one.
    if (!IsBaseOption(name) || base.Settings.count(name)) return ItemResult::BadOption;
    base.Settings.emplace(std::move(name), std::move(text));
  }
  return ItemResult::Ok;
}

}  // namespace

const std::vector<std::u16string_view>& ModelComposition::BaseOptions() {
  // Built once, on the first call, from the lexicon's settings marked Merges. Marking another
  // setting there makes it both allowed in brackets and inheritable.
  static const std::vector<std::u16string_view> options = [] {
    std::vector<std::u16string_view> out;
    for (const ModelSetting& setting : Lexicon::ModelSettings()) {
      if (setting.Merges) out.push_back(setting.Word);
    }
    return out;
  }();
  return options;
}

bool ModelComposition::TryReadBases(std::optional<std::u16string_view> text,
                                    std::vector<Base>& bases, std::u16string& message) {
  bases.clear();
  if (!text) return true;
  std::u16string_view all = Trim(*text);
  // Brackets around the whole list are optional. They are removed only when the first one closes
  // at the last character.
  if (!all.empty() && all.front() == u'[' && Closing(all, 0) == all.size() - 1) {
    all = Trim(all.substr(1, all.size() - 2));
  }
  std::vector<std::u16string_view> items;
  if (!all.empty() && !Split(all, items)) {
    message = u"'" + std::u16string(all) + u"' is not a model or record type name.";
    return false;
  }
  std::set<std::u16string> seen;
  for (std::u16string_view item : items) {
    // Empty items are skipped, so a trailing comma does no harm. A text with nothing but commas
    // ends in the "at least one" message.
    if (item.empty()) continue;
    Base base;
    switch (ReadItem(item, base)) {
      case ItemResult::Ok:
        break;
      case ItemResult::NotName:
        message = u"'" + std::u16string(item) + u"' is not a model or record type name.";
        return false;
      case ItemResult::BadOption:
        message = u"Invalid model option on " + base.Name +
                  u". Use a key, timestamps, soft_deletes, unique, index, hidden or guarded with "
                  u"a literal value.";
        return false;
    }
    // Names are compared exactly, and differing settings don't make a second mention of the same
    // base acceptable.
    if (!seen.insert(base.Name).second) {
      message = u"'" + base.Name + u"' is listed twice as a base.";
      return false;
    }
    bases.push_back(std::move(base));
  }
  if (bases.empty()) {
    message = u"Name at least one model, mixin or record type to extend.";
    return false;
  }
  return true;
}

ModelComposition::Options ModelComposition::Merge(
    const std::vector<std::pair<const Options*, const Base*>>& bases, const Options& own) {
  Options merged;
  // With timestamps "true" in a base's options and "false" in its brackets, the result is "false",
  // unless a later base or the model sets it again. Either pointer may be null, and that source is
  // then skipped.
  for (const auto& [options, base] : bases) {
    if (options) {
      for (const auto& [name, text] : *options) merged[name] = text;
    }
    if (base) {
      for (const auto& [name, text] : base->Settings) merged[name] = text;
    }
  }
  // Only the model's own options are filtered. The options of the bases are copied whole, so they
  // should already be limited to inheritable settings.
  for (std::u16string_view name : BaseOptions()) {
    auto found = own.find(std::u16string(name));
    if (found != own.end()) merged[found->first] = found->second;
  }
  return merged;
}

}  // namespace Wendril::Syntax
