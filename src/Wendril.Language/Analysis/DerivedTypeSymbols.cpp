/*
 * Turns a type written as an expression, such as `Post.fields(except: id)`, `Post.tags.item` or
 * `draft | published`, into a symbol that the rest of the analysis can use like a declared type.
 * Find is the way in: it answers from a cache or hands the text to Make, which picks the union,
 * field name or field type route. The routes share Head and FieldsAt, which walk from a type
 * through its fields, and they report failure by filling a `problem` string and returning nothing.
 * Parts works apart from the cache and maps the words of a text to the symbols and fields they
 * stand for.
 */
#include "Wendril.Language/Analysis/DerivedTypeSymbols.h"

#include <algorithm>

#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Metadata/WordUnion.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// ASCII letters and the underscore start a word; digits count from the second character on. Parts
// relies on this to find names in raw text.
bool IsWordStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool IsWordChar(char16_t c) { return IsWordStart(c) || (c >= u'0' && c <= u'9'); }

// Joins the first `count` items, or all of them when there are fewer. Error messages use a short
// count to quote just the part of a path walked so far: three words with a count of 2 give
// `Post.author`.
std::u16string Joined(const std::vector<std::u16string>& items, std::size_t count,
                      std::u16string_view separator) {
  std::u16string out;
  for (std::size_t i = 0; i < count && i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

// The blanks around each word are dropped, so `Post . title` gives the same words as `Post.title`.
std::vector<std::u16string> Dotted(std::u16string_view name) {
  std::vector<std::u16string> words;
  for (const std::u16string& word : TopLevel::Split(name, u'.')) {
    words.emplace_back(Trimming::Trim(word));
  }
  return words;
}

// Builds the message for an unknown field: a near spelling when Spelling finds one, otherwise the
// full list of names to choose from.
std::u16string NoField(std::u16string_view owner, std::u16string_view word,
                       const std::vector<const FieldInfo*>& fields) {
  std::vector<std::u16string> names;
  for (const FieldInfo* field : fields) names.push_back(field->Name);
  std::u16string out = std::u16string(owner) + u" has no field '" + std::u16string(word) + u"'.";
  if (std::optional<std::u16string> closest = Spelling::Closest(word, names)) {
    return out + u" Did you mean " + *closest + u"?";
  }
  return out + u" Its fields are: " + Joined(names, names.size(), u", ") + u".";
}

// A field that stands for other records (a relation of a model): the data
// layer's own test replaces this once it is there.
bool IsRelation(const FieldInfo& field) {
  const TypeShape* shape = field.Shape;
  // One list level is taken off first, so a list of records counts as a relation just as a single
  // record does.
  if (shape && shape->Type() == u"list") shape = shape->Element();
  return shape && shape->Keyword() && *shape->Keyword() == u"record";
}

// The words of a name list value: `[a, 'b']` or one word.
std::vector<std::u16string> ListWords(std::u16string_view value) {
  value = Trimming::Trim(value);
  if (value.starts_with(u'[') && value.ends_with(u']')) value = value.substr(1, value.size() - 2);
  std::vector<std::u16string> out;
  for (const std::u16string& part : TopLevel::Split(value, u',')) {
    std::u16string_view word = Trimming::Trim(part);
    // The size test keeps a lone quote character from being taken as both the opening and the
    // closing one, which would make `size() - 2` wrap around. Quotes that don't match stay part of
    // the word.
    if (word.size() >= 2 && (word.front() == u'\'' || word.front() == u'"') &&
        word.back() == word.front()) {
      word = word.substr(1, word.size() - 2);
    }
    // Empty parts are dropped, so `[a, ]` gives the single word `a`.
    if (!word.empty()) out.emplace_back(word);
  }
  return out;
}

}  // namespace

// Picks the innermost declaration around the offset, taken as the one with the shortest span.
// Between spans of equal length the earlier start wins, whichever the loop meets first. Null means
// the offset is in none of them.
const MarkupElement* DerivedTypeSymbols::EnclosingType(int32_t offset) const {
  const MarkupElement* best = nullptr;
  for (const auto& [element, shape] : analysis_.DeclaredShapes) {
    if (!element->Span.Contains(offset)) continue;
    if (!best || element->Span.Length < best->Span.Length ||
        (element->Span.Length == best->Span.Length && element->Span.Start < best->Span.Start)) {
      best = element;
    }
  }
  return best;
}

// Tells whether a bare name seen from `offset` is an enum or a type. Union uses the answer to
// separate type names from plain words, so without a root scope a name counts as a word.
bool DerivedTypeSymbols::IsType(std::u16string_view name, int32_t offset) {
  if (!analysis_.RootScope) return false;
  Symbol* symbol = analysis_.RootScope->Innermost(offset)->Lookup(name, offset, false);
  return symbol && (symbol->EnumValues() || symbol->Shape->Type() == u"type");
}

// An empty result, with neither symbol nor problem, means the text isn't a derived type and the
// caller has to treat it some other way. A failure carries a problem instead.
DerivedTypeSymbols::Result DerivedTypeSymbols::Find(std::u16string_view written, int32_t offset) {
  const std::u16string_view text = Trimming::Trim(written);
  const bool derived =
      text.find(u'.') != std::u16string_view::npos || text.find(u'|') != std::u16string_view::npos;
  // Question marks are taken off just for the array test, so `Post.title[]?` is turned away like
  // `Post.title[]`. The cache key and Make still get the text with its question marks.
  std::u16string_view bare = text;
  while (bare.ends_with(u'?')) bare.remove_suffix(1);
  if (!derived || bare.ends_with(u"[]")) return {};
  // The enclosing type matters just for texts with `Self`, whose meaning changes from one
  // declaration to the next. Other texts keep a null here and so share one cache entry across the
  // document.
  const MarkupElement* type =
      text.find(u"Self") != std::u16string_view::npos ? EnclosingType(offset) : nullptr;
  const auto key = std::make_pair(std::u16string(text), type);
  if (auto cached = cache_.find(key); cached != cache_.end()) {
    // A cached failure is a symbol whose description starts with the kFailure mark, followed by
    // the problem text. It has to be unpacked here, or callers would take the marker symbol for a
    // real type.
    const std::optional<std::u16string>& description = cached->second->Description();
    if (description && !description->empty() && description->front() == kFailure) {
      return {nullptr, description->substr(1)};
    }
    return {cached->second, std::nullopt};
  }
  std::u16string problem;
  // Make can come back into Find through Union and add entries of its own, so the entry for this
  // text is added after it returns and no cache iterator is held across the call.
  Symbol* symbol = Make(text, offset, type, problem);
  if (!symbol) {
    // Failures are cached too, so asking again for the same bad text gives the same message
    // without a second walk.
    Symbol* failure = analysis_.New<Symbol>(std::u16string(text), SymbolKind::Constant);
    failure->Edit().Description = kFailure + problem;
    cache_.emplace(key, failure);
    return {nullptr, problem};
  }
  cache_.emplace(key, symbol);
  return {symbol, std::nullopt};
}

// Resolves the first word of a dotted name. A symbol that comes back has a `type` shape with a
// `map` instance, and FieldsAt and Parts read `Shape->Instance` without a check because of that.
Symbol* DerivedTypeSymbols::Head(std::u16string_view word, int32_t offset,
                                 const MarkupElement* type, std::u16string& problem) {
  std::u16string name(word);
  // `Self` is swapped for the name written on the enclosing declaration and then looked up like
  // any other name. It fails when there is no such declaration or it has no name.
  if (word == u"Self") {
    const std::u16string_view* written = type ? type->GetAttributeValue(u"name") : nullptr;
    if (!written) {
      problem = u"Self is only inside a model or type. Name the type instead: Post.fields.";
      return nullptr;
    }
    name = std::u16string(Trimming::Trim(*written));
  }
  Symbol* symbol = analysis_.RootScope
                       ? analysis_.RootScope->Innermost(offset)->Lookup(name, offset, false)
                       : nullptr;
  if (!symbol) {
    problem = u"Unknown type '" + name + u"'.";
    return nullptr;
  }
  // Enums, plain values and types without fields stop here, since there is nothing below them to
  // walk into.
  if (symbol->Shape->Type() != u"type" || !symbol->Shape->Instance ||
      symbol->Shape->Instance->Type() != u"map") {
    problem = name + u" has no fields: .fields and .name work on a model or a type with fields.";
    return nullptr;
  }
  return symbol;
}

// Walks the first `count` words, the head included, and returns the fields of the map it ends on.
// For `Post.author.fields` the count is 2: Post is the head, `author` is one step, and the result
// is the author's fields. With a count of 1 the loop doesn't run and the head's own fields come
// back.
std::optional<DerivedTypeSymbols::Walk> DerivedTypeSymbols::FieldsAt(
    const std::vector<std::u16string>& words, std::size_t count, int32_t offset,
    const MarkupElement* type, std::u16string_view text, std::u16string& problem) {
  Symbol* head = Head(words.front(), offset, type, problem);
  if (!head) return std::nullopt;
  const TypeShape* current = head->Shape->Instance;
  const std::u16string head_name = head->Name.Copy();
  for (std::size_t i = 1; i < count && i < words.size(); ++i) {
    const std::u16string& word = words[i];
    if (word == u"item") {
      if (!current || current->Type() != u"list") {
        problem = std::u16string(text) + u": .item is one item of a list field, and " +
                  Joined(words, i, u".") + u" isn't a list.";
        return std::nullopt;
      }
      // A list that doesn't say what it holds gives the unknown shape, so `current` stays usable
      // for the next step.
      current = current->Element() ? current->Element() : TypeShape::Unknown();
      continue;
    }
    if (!current || current->Type() != u"map") {
      problem = std::u16string(text) + u": " + Joined(words, i, u".") + u" has no fields.";
      return std::nullopt;
    }
    const FieldInfo* field = current->Fields.Find(word);
    if (!field) {
      std::vector<const FieldInfo*> fields;
      for (const auto& entry : current->Fields) fields.push_back(&entry.Value);
      problem = NoField(current->Name ? *current->Name : head_name, word, fields);
      return std::nullopt;
    }
    current = field->Shape ? field->Shape : TypeShape::Unknown();
    // A field can hold a `type` shape that wraps the real one. Unwrapping it lets the next word
    // find the map inside; without this the walk would stop with "has no fields".
    if (current->Type() == u"type" && current->Instance) current = current->Instance;
  }
  // The loop tests the shape before a step, not after it, so the last word still has to be
  // checked: it may have ended on a plain value or a list.
  if (!current || current->Type() != u"map") {
    problem = std::u16string(text) + u": " + Joined(words, count, u".") + u" has no fields.";
    return std::nullopt;
  }
  Walk walk;
  for (const auto& entry : current->Fields) walk.Fields.push_back(&entry.Value);
  // The owner is the name used in later messages. A nested shape without a name of its own goes by
  // its path, such as `Post.meta`.
  walk.Owner =
      count > 1 ? (current->Name ? *current->Name : Joined(words, count, u".")) : head_name;
  return walk;
}

// Lists the names that `X.fields` stands for after its options are applied. The last word is
// `fields` itself, so the walk stops one word short. `head` is set even when the walk later fails.
std::optional<std::vector<std::u16string>> DerivedTypeSymbols::FieldNames(
    std::u16string_view text, const std::vector<std::u16string>& words,
    std::optional<std::u16string_view> options, int32_t offset, const MarkupElement* type,
    std::u16string& problem, Symbol** head) {
  *head = Head(words.front(), offset, type, problem);
  if (!*head) return std::nullopt;
  std::optional<Walk> walk = FieldsAt(words, words.size() - 1, offset, type, text, problem);
  if (!walk) return std::nullopt;
  // The options shrink this copy one after another, in the order written, while `walk->Fields`
  // keeps the full set. The result follows the order of the type's fields, not that of the option:
  // `only: [b, a]` on fields a, b, c gives a, b.
  std::vector<const FieldInfo*> fields = walk->Fields;
  if (options) {
    for (const TopLevel::Part& part : TopLevel::Parts(*options, u',')) {
      std::u16string_view option = Trimming::Trim(part.Text);
      // Skipping empty parts lets `.fields()` and a trailing comma through.
      if (option.empty()) continue;
      const std::size_t colon = option.find(u':');
      // Without a colon the whole option becomes the key, so `.fields(title)` ends in the message
      // about `title:` below.
      const std::u16string key(Trimming::Trim(option.substr(0, colon)));
      const std::u16string_view value = colon == std::u16string_view::npos
                                            ? std::u16string_view()
                                            : Trimming::Trim(option.substr(colon + 1));
      if (key != u"only" && key != u"except" && key != u"relations") {
        problem = std::u16string(text) + u": .fields takes only:, except: or relations:, not " +
                  key + u":.";
        return std::nullopt;
      }
      if (key == u"relations") {
        if (value == u"true" || value == u"True") continue;
        const bool drop = value == u"false" || value == u"False";
        if (!drop && value != u"only") {
          problem = std::u16string(text) + u": relations: is true, false or only, not " +
                    std::u16string(value) + u".";
          return std::nullopt;
        }
        // With `false`, `drop` is true and the relations go; with `only`, `drop` is false and the
        // fields that aren't relations go. `true` has already been passed over, since relations
        // are in the list to begin with.
        std::erase_if(fields, [&](const FieldInfo* f) { return IsRelation(*f) == drop; });
        continue;
      }
      std::vector<std::u16string> names = ListWords(value);
      for (const std::u16string& name : names) {
        // Names are checked against the full set, not the shrunken one. After `relations: false`,
        // an `except: author` is therefore accepted even though `author` has already been dropped.
        const bool known = std::any_of(walk->Fields.begin(), walk->Fields.end(),
                                       [&](const FieldInfo* f) { return f->Name == name; });
        if (!known) {
          problem = NoField(walk->Owner, name, walk->Fields);
          return std::nullopt;
        }
      }
      const bool keep = key == u"only";
      std::erase_if(fields, [&](const FieldInfo* f) {
        const bool listed = std::find(names.begin(), names.end(), f->Name) != names.end();
        return keep ? !listed : listed;
      });
    }
  }
  std::vector<std::u16string> out;
  for (const FieldInfo* field : fields) out.push_back(field->Name);
  return out;
}

// Builds a symbol whose values are a fixed set of words, with a string shape.
Symbol* DerivedTypeSymbols::Enum(std::u16string_view text, const std::vector<std::u16string>& names,
                                 Symbol* head) {
  Symbol* symbol = analysis_.New<Symbol>(std::u16string(text), SymbolKind::Constant);
  symbol->Edit().EnumValues = names;
  symbol->Shape = analysis_.New<TypeShape>(u"string");
  const std::u16string list = Joined(names, names.size(), u", ");
  if (head) {
    // Taking over the head's element and span ties the field name set to the declaration it came
    // from. A union of plain words has no such declaration and passes a null head.
    symbol->Element = head->Element;
    symbol->Span = head->Span;
    symbol->Edit().Phrase = u"one of " + head->Name + u"'s fields";
    symbol->Edit().Description = u"One of " + head->Name + u"'s fields: " + list + u".";
  } else {
    symbol->Edit().Phrase = u"one of these words";
    symbol->Edit().Description = u"One of: " + list + u".";
  }
  return symbol;
}

// Sorts the members into words and types. When all are words, as in `draft | published`, the
// result is an enum; one type among them, as in `Post.title | none`, makes it a mixed union.
Symbol* DerivedTypeSymbols::Union(std::u16string_view text, int32_t offset,
                                  std::u16string& problem) {
  std::vector<std::u16string> words;
  std::vector<std::u16string> members;
  bool types = false;
  for (const TopLevel::Part& part : TopLevel::Parts(text, u'|')) {
    const std::u16string member(Trimming::Trim(part.Text));
    members.push_back(member);
    // Quoted members are handled first, so a dot or a type name inside the quotes is still just
    // text.
    if (std::optional<std::u16string> quoted = WordUnion::QuotedWord(member)) {
      words.push_back(*quoted);
      continue;
    }
    // An unquoted member is a word when it has no type notation (a dot, or a `]` or `?` at the
    // end) and names neither a built-in nor a known type. Declaring a type called `draft` would
    // thus change what `draft | published` means.
    const bool plain = !member.empty() && !member.ends_with(u"]") && !member.ends_with(u"?") &&
                       member.find(u'.') == std::u16string::npos && !WType::IsBuiltInName(member) &&
                       !IsType(member, offset);
    if (plain) {
      words.push_back(member);
      continue;
    }
    types = true;
    if (member.find(u'.') != std::u16string::npos) {
      Result resolved = Find(member, offset);
      if (!resolved.Found) {
        // Find gives no problem for a form it doesn't handle, such as `Post.title[]`, so a message
        // has to be made up here.
        problem = resolved.Problem.value_or(u"Unknown type '" + member + u"'.");
        return nullptr;
      }
    }
  }
  if (!types) return Enum(text, words, nullptr);
  Symbol* symbol = analysis_.New<Symbol>(std::u16string(text), SymbolKind::Constant);
  TypeShape* shape = analysis_.New<TypeShape>(u"type");
  // The instance is unknown because no single shape describes values that may be of several types.
  shape->Instance = TypeShape::Unknown();
  symbol->Shape = shape;
  std::u16string phrase;
  for (std::size_t i = 0; i < members.size(); ++i) {
    // The last separator is " or ", the earlier ones are commas: three members read "a, b or c"
    // and two read "a or b".
    if (i) phrase += i + 1 == members.size() ? u" or " : u", ";
    phrase += members[i];
  }
  symbol->Edit().Phrase = phrase;
  if (!words.empty()) symbol->Edit().RawTextKind = u"word";
  symbol->Edit().Description = u"Any one of: " + Joined(members, members.size(), u", ") + u".";
  return symbol;
}

// Finds the type of one field, or with a final `.item` the type of one entry of a list field.
Symbol* DerivedTypeSymbols::FieldType(std::u16string_view text,
                                      const std::vector<std::u16string>& words, int32_t offset,
                                      const MarkupElement* type, std::u16string& problem) {
  if (words.size() < 2) {
    problem = u"Unknown type '" + std::u16string(text) + u"'.";
    return nullptr;
  }
  // Three words are needed before `item` means a list entry, so `Post.item` is a field named item.
  // In `Post.tags.item` the walk covers 1 word and words[1], `tags`, is the field; in
  // `Post.author.name` it covers 2 and the field is words[2].
  const bool item = words.back() == u"item" && words.size() >= 3;
  const std::size_t walked = item ? words.size() - 2 : words.size() - 1;
  std::optional<Walk> walk = FieldsAt(words, walked, offset, type, text, problem);
  if (!walk) return nullptr;
  const std::u16string& name = words[walked];
  const FieldInfo* field = nullptr;
  for (const FieldInfo* candidate : walk->Fields) {
    if (candidate->Name == name) field = candidate;
  }
  if (!field) {
    problem = NoField(walk->Owner, name, walk->Fields);
    return nullptr;
  }
  TypeShape* result = field->Shape ? field->Shape : TypeShape::Unknown();
  std::optional<std::u16string> written = field->WrittenType;
  if (item) {
    if (result->Type() != u"list") {
      problem = std::u16string(text) + u": .item is one item of a list field, and " +
                Joined(words, words.size() - 1, u".") + u" isn't a list.";
      return nullptr;
    }
    result = result->Element() ? result->Element() : TypeShape::Unknown();
    // The written type has to follow the shape down to the entry: `Status[]` becomes `Status`,
    // which the enum test below can then look up.
    if (written && written->ends_with(u"[]")) written = written->substr(0, written->size() - 2);
  }
  const std::u16string full(text);
  if (written) {
    std::u16string bare = *written;
    while (bare.ends_with(u'?')) bare.pop_back();
    // When the written type names an enum, its words are copied to the new symbol, since the shape
    // alone doesn't carry them. `Status?` is looked up as `Status`. A list such as `Status[]` is
    // left out because its value isn't one of the words. The lookup is made at the end of the
    // source, not at the place of use.
    if (!bare.ends_with(u"]") && analysis_.RootScope) {
      Symbol* named = analysis_.RootScope->Lookup(bare, analysis_.Source->Length(), false);
      if (named && named->EnumValues()) {
        Symbol* symbol = analysis_.New<Symbol>(full, SymbolKind::Constant);
        symbol->Edit().EnumValues = named->EnumValues();
        symbol->Shape = analysis_.New<TypeShape>(u"string");
        symbol->Edit().Description = u"The type of " + full + u": " + *written + u".";
        return symbol;
      }
    }
  }
  Symbol* symbol = analysis_.New<Symbol>(full, SymbolKind::Constant);
  TypeShape* shape = analysis_.New<TypeShape>(u"type");
  shape->Instance = result;
  symbol->Shape = shape;
  // Keeps the type as the field spelled it, next to the shape that was worked out from it.
  symbol->Edit().VariableType = written;
  symbol->Edit().Description =
      written ? u"The type of " + full + u": " + *written + u"." : u"The type of " + full + u".";
  return symbol;
}

Symbol* DerivedTypeSymbols::Make(std::u16string_view text, int32_t offset,
                                 const MarkupElement* type, std::u16string& problem) {
  // Options in parentheses right after a dotted name.
  std::u16string_view name = text;
  std::optional<std::u16string_view> options;
  // In `Post.fields(only: id)`, 21 characters long, the parenthesis is at 11, so the name is the
  // first 11 characters and the options are the 8 from 12 on, `only: id`. A top-level `|` rules
  // this out, because the closing parenthesis then belongs to the last member alone.
  const std::size_t open = text.find(u'(');
  if (open != std::u16string_view::npos && text.ends_with(u')') &&
      TopLevel::Separators(text, u'|').empty()) {
    name = Trimming::Trim(text.substr(0, open));
    options = text.substr(open + 1, text.size() - open - 2);
  }
  const bool dotted = name.find(u'.') != std::u16string_view::npos;
  if (!options && !TopLevel::Separators(text, u'|').empty()) return Union(text, offset, problem);
  // Reached when the dot that got the text past Find is inside the parentheses, as in `Post(a.b)`.
  if (!dotted) {
    problem = u"Unknown type '" + std::u16string(text) + u"'.";
    return nullptr;
  }
  const std::vector<std::u16string> words = Dotted(name);
  if (name.ends_with(u".fields")) {
    Symbol* head = nullptr;
    std::optional<std::vector<std::u16string>> names =
        FieldNames(text, words, options, offset, type, problem, &head);
    return names ? Enum(text, *names, head) : nullptr;
  }
  return FieldType(text, words, offset, type, problem);
}

// Scans free text for dotted names and returns the words it can resolve, with positions counted
// from the start of `text`. `offset` serves just for the scope and the enclosing type. Names that
// don't resolve are passed over without a message.
std::vector<DerivedTypeSymbols::Part> DerivedTypeSymbols::Parts(std::u16string_view text,
                                                                int32_t offset) {
  std::vector<Part> out;
  const MarkupElement* type = EnclosingType(offset);
  const auto length = text.size();
  std::size_t i = 0;
  while (i < length) {
    // A name can't start in the middle of a word or right after a dot, `$` or quote. The dot test
    // matters for skipped names: in `$post.title`, `title` would otherwise be tried as a type.
    const bool starts =
        IsWordStart(text[i]) &&
        (i == 0 || !(IsWordChar(text[i - 1]) || text[i - 1] == u'.' || text[i - 1] == u'$' ||
                     text[i - 1] == u'\'' || text[i - 1] == u'"'));
    if (!starts) {
      ++i;
      continue;
    }
    const std::size_t head_start = i;
    while (i < length && IsWordChar(text[i])) ++i;
    // For `Post.author.name` the segments are `author` at 5 and `name` at 12. A dot with no word
    // after it ends the name.
    std::vector<std::pair<std::size_t, std::u16string>> segments;  // position, word
    std::size_t end = i;
    while (end + 1 < length && text[end] == u'.' && IsWordStart(text[end + 1])) {
      std::size_t word_end = end + 1;
      while (word_end < length && IsWordChar(text[word_end])) ++word_end;
      segments.emplace_back(end + 1, std::u16string(text.substr(end + 1, word_end - end - 1)));
      end = word_end;
    }
    if (segments.empty()) continue;
    // The optional option list: blanks, "(", one level of inner parentheses, ")".
    std::optional<std::pair<std::size_t, std::size_t>> group;
    std::size_t at = end;
    while (at < length &&
           (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\n' || text[at] == u'\r'))
      ++at;
    if (at < length && text[at] == u'(') {
      // The count stops at a third level of parentheses. In that case, or when the list isn't
      // closed, there is no group and the scan goes on right after the name.
      int depth = 0;
      std::size_t close = at;
      for (; close < length; ++close) {
        if (text[close] == u'(') {
          if (++depth > 2) break;
        } else if (text[close] == u')' && --depth == 0) {
          break;
        }
      }
      if (close < length && depth == 0) {
        group = std::make_pair(end, close + 1);
        end = close + 1;
      }
    }
    // Moving past the group as well keeps the words in an option list from being read as new
    // names.
    i = end;
    const std::u16string head_word(
        text.substr(head_start, segments.front().first - 1 - head_start));
    std::u16string problem;
    Symbol* head = Head(head_word, offset, type, problem);
    if (!head) continue;
    // `Self` gets no part of its own, though the fields after it do.
    if (head_word != u"Self") {
      out.push_back({static_cast<int32_t>(head_start), static_cast<int32_t>(head_word.size()), head,
                     nullptr, std::nullopt});
    }
    const TypeShape* current = head->Shape->Instance;
    std::u16string owner = head->Name.Copy();
    std::vector<const FieldInfo*> remembered;
    std::u16string remembered_owner;
    bool reached_fields = false;
    // Takes the same steps as FieldsAt, but a word that doesn't resolve just ends the walk, and
    // the parts found before it stay.
    for (const auto& [position, word] : segments) {
      if (word == u"fields" && current && current->Type() == u"map") {
        // The fields are kept for the option list, whose words name fields of the type reached at
        // this point.
        for (const auto& entry : current->Fields) remembered.push_back(&entry.Value);
        remembered_owner = owner;
        reached_fields = true;
        break;
      }
      if (word == u"item" && current && current->Type() == u"list") {
        current = current->Element() ? current->Element() : TypeShape::Unknown();
        continue;
      }
      const FieldInfo* field =
          current && current->Type() == u"map" ? current->Fields.Find(word) : nullptr;
      if (!field) break;
      out.push_back({static_cast<int32_t>(position), static_cast<int32_t>(word.size()), nullptr,
                     field, owner});
      current = field->Shape ? field->Shape : TypeShape::Unknown();
      if (current->Type() == u"type" && current->Instance) current = current->Instance;
      // The next word is reported as belonging to the shape just entered, by its name or, if it
      // has none, by the path that led there.
      owner = current->Name ? *current->Name : owner + u"." + word;
    }
    if (!reached_fields || !group) continue;
    for (std::size_t j = group->first; j < group->second;) {
      if (!IsWordStart(text[j]) || (j > group->first && IsWordChar(text[j - 1]))) {
        ++j;
        continue;
      }
      std::size_t word_end = j;
      while (word_end < group->second && IsWordChar(text[word_end])) ++word_end;
      const std::u16string word(text.substr(j, word_end - j));
      std::size_t after = word_end;
      while (after < length && text[after] == u' ') ++after;
      // A word before a colon is an option key, even if a field has the same name. In
      // `Post.fields(only: title)`, `only` at 12 is passed over and `title` at 18 is matched
      // against the fields.
      const bool is_key = after < length && text[after] == u':';
      if (!is_key) {
        for (const FieldInfo* field : remembered) {
          if (field->Name == word) {
            out.push_back({static_cast<int32_t>(j), static_cast<int32_t>(word.size()), nullptr,
                           field, remembered_owner});
            break;
          }
        }
      }
      j = word_end;
    }
  }
  return out;
}

}  // namespace Wendril::Language
