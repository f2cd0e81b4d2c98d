// Reading YAML: libyaml composes each document into a node tree (aliases are
// node numbers, so a node may be reached twice or hold itself); the tree is
// turned into values here, with a depth limit and a budget for what aliases add.

#include <yaml.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "Wendril.Core/Runtime/Services/Yaml.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::Yaml {
namespace {

// Serves both the depth limit and an alias that sits inside its own anchor, which is why the
// message names both causes.
[[noreturn]] void TooDeep() {
  throw WendrilException(u"The YAML is nested too deeply (or refers to itself).", u"Yaml");
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Gives -1 for anything that isn't a hex digit, so a caller must test the result before using it
// as bits.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "0x" and up to 16 hex digits, read as the bits of a signed 64-bit number.
bool TryHex(std::u16string_view text, double& number) {
  // At most 16 digits after "0x", so the shifts below never push a set bit out. Only a lower-case
  // "x" and no sign are taken: "-0x10" fails here and in `TryDecimal`, and stays text.
  if (text.size() < 3 || text.size() > 18 || text[0] != u'0' || text[1] != u'x') return false;
  std::uint64_t bits = 0;
  for (char16_t c : text.substr(2)) {
    int digit = HexDigit(c);
    if (digit < 0) return false;
    bits = bits << 4 | static_cast<std::uint64_t>(digit);
  }
  // The top bit counts as a sign: 0xFF gives 255, while sixteen F digits give -1.
  number = static_cast<double>(static_cast<std::int64_t>(bits));
  return true;
}

// ^[-+]?(\.[0-9]+|[0-9][0-9_]*(\.[0-9]*)?)([eE][-+]?[0-9]+)?$, "_" dropped.
bool TryDecimal(std::u16string_view text, double& number) {
  // Collects what `std::from_chars` can read. It accepts no leading "+", so the sign is kept apart
  // in `negative` and applied at the end.
  std::string ascii;
  ascii.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i < n && text[i] == u'.') {
    ascii += '.';
    ++i;
    if (i >= n || !IsDigit(text[i])) return false;
    while (i < n && IsDigit(text[i])) ascii += static_cast<char>(text[i++]);
  } else {
    if (i >= n || !IsDigit(text[i])) return false;
    // The first character is known to be a digit, so "_1" stays text while "1_000" is collected as
    // "1000".
    while (i < n && (IsDigit(text[i]) || text[i] == u'_')) {
      if (text[i] != u'_') ascii += static_cast<char>(text[i]);
      ++i;
    }
    if (i < n && text[i] == u'.') {
      ++i;
      std::size_t fraction = i;
      while (i < n && IsDigit(text[i])) ++i;
      // A point with no digits after it is left out: "5." is read as "5", and "5.e3" as "5e3".
      if (i > fraction) {
        ascii += '.';
        for (std::size_t k = fraction; k < i; ++k) ascii += static_cast<char>(text[k]);
      }
    }
  }
  bool negative_exponent = false;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
      negative_exponent = text[i] == u'-';
      ascii += static_cast<char>(text[i++]);
    }
    if (i >= n || !IsDigit(text[i])) return false;
    while (i < n && IsDigit(text[i])) ascii += static_cast<char>(text[i++]);
  }
  // The whole text has to be used up, so "1.2.3" and "2024-01-01" stay text rather than becoming
  // their leading number.
  if (i != n) return false;
  double value = 0;
  auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // `std::from_chars` leaves `value` untouched when out of range, so the exponent's sign picks the
  // result: "1e999" becomes infinity, "1e-999" zero.
  if (error == std::errc::result_out_of_range) {
    value = negative_exponent ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (error != std::errc() || end != ascii.data() + ascii.size()) {
    return false;
  }
  number = negative ? -value : value;
  return true;
}

// One stream's events turned into values, one open map or list per level.
// Events rather than libyaml's node tree, so that nesting past the limit stops
// the scanner at once (its work per token grows with the open levels).
class Builder {
 public:
  explicit Builder(std::optional<std::u16string_view> name) : name_(name) {}

  // Handles one event; false at the end of the stream.
  bool Take(const yaml_event_t& event) {
    switch (event.type) {
      case YAML_DOCUMENT_START_EVENT:
        // Anchors belong to one document: an alias can't reach an anchor of an earlier one, and
        // each document starts with a full alias budget.
        anchors_.clear();
        copied_ = 0;
        break;
      case YAML_DOCUMENT_END_EVENT:
        documents_.push_back(std::move(root_));
        // Without the reset, the next document would start from a moved-from value.
        root_ = Value();
        break;
      case YAML_STREAM_END_EVENT:
        return false;
      case YAML_SCALAR_EVENT: {
        CheckDepth(0);
        // The view points into the builder's own buffers and holds only until the next `Decode`,
        // so the text has to be turned into values within this event.
        std::u16string_view text = Decode(event.data.scalar.value, event.data.scalar.length);
        // Only unquoted scalars are typed: `true` becomes a boolean, `"true"` stays text.
        bool plain = event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        Value value = plain ? PlainScalar(text) : Value::Text(text);
        // An alias may later stand as a value or as a key, so both forms are kept. After `&a
        // 0x10`, `*a` is the number 16 as a value but the text "0x10" as a key.
        if (event.data.scalar.anchor) {
          Value raw = Value::Text(text);
          Anchor& anchor = anchors_[AnchorName(event.data.scalar.anchor)];
          anchor = Anchor{value, raw, false};
          Place(std::move(value), &raw);
        } else if (KeyWanted()) {
          // A key keeps its text as written, whatever its type would be as a value. When typing
          // has already produced text, that value is reused instead of building a second one.
          Value raw = plain && value.IsText() ? value : Value::Text(text);
          Place(std::move(value), &raw);
        } else {
          Place(std::move(value), nullptr);
        }
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
        Open(Value::Object(ListObject::Make()), false, event.data.sequence_start.anchor);
        break;
      case YAML_MAPPING_START_EVENT:
        Open(Value::Object(MapObject::Make()), true, event.data.mapping_start.anchor);
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        Close();
        break;
      case YAML_ALIAS_EVENT:
        Alias(event);
        break;
      case YAML_NO_EVENT:
      case YAML_STREAM_START_EVENT:
        break;
    }
    return true;
  }

  // Moves the documents out, so it can be called only once, after `Take` has returned false.
  Value Result() {
    if (documents_.empty()) return Value();
    if (documents_.size() == 1) return std::move(documents_[0]);
    return Value::Object(ListObject::Make(std::move(documents_)));
  }

 private:
  // A map or list that is still being read. In a map, nodes arrive as key, value, key, value;
  // `HasKey` tells which is due next, and `Merging` marks that the waiting key was "<<". `Anchor`
  // is empty for a container without one.
  struct Frame {
    Value Container;
    bool IsMap = false;
    bool HasKey = false;
    bool Merging = false;
    Value Key;
    std::string Anchor;
  };
  struct Anchor {
    Value Item;
    // A scalar's own text, for its use as a key; null for maps and lists.
    Value Raw;
    // Still being read: an alias to it would be the node inside itself.
    bool Open = false;
  };

  // Makes an owned copy, because the event's memory is freed before the next event is read.
  static std::string AnchorName(const yaml_char_t* anchor) {
    return std::string(reinterpret_cast<const char*>(anchor));
  }

  // A node `extra` levels below the next one to be placed.
  void CheckDepth(std::size_t extra) const {
    // With 200 containers open a node still passes; with 201 it fails. A 201st container can
    // therefore open but must be empty.
    if (stack_.size() + extra > static_cast<std::size_t>(kMaxDepth)) TooDeep();
  }

  bool KeyWanted() const { return !stack_.empty() && stack_.back().IsMap && !stack_.back().HasKey; }

  void Open(Value container, bool is_map, const yaml_char_t* anchor) {
    CheckDepth(0);
    // Refuses a map or list in key position as soon as it starts, before its contents are read.
    if (KeyWanted()) KeysMustBeText();
    Frame frame;
    frame.Container = std::move(container);
    frame.IsMap = is_map;
    if (anchor) {
      frame.Anchor = AnchorName(anchor);
      // Registered before the contents are read, so that an alias inside them finds the entry open
      // and stops. `Close` replaces it with the finished container.
      anchors_[frame.Anchor] = Anchor{Value(), Value(), true};
    }
    stack_.push_back(std::move(frame));
  }

  void Close() {
    Frame frame = std::move(stack_.back());
    // The pop has to come before `Place`, which takes the top of the stack as the parent to put
    // the node in.
    stack_.pop_back();
    if (!frame.Anchor.empty()) anchors_[frame.Anchor] = Anchor{frame.Container, Value(), false};
    Place(std::move(frame.Container), nullptr);
  }

  void Alias(const yaml_event_t& event) {
    CheckDepth(0);
    auto found = anchors_.find(AnchorName(event.data.alias.anchor));
    // libyaml checks aliases only when it composes node trees, not when it hands out events, so
    // the check is made here. Its lines count from zero, hence the + 1.
    if (found == anchors_.end()) {
      std::u16string message = Prefix(static_cast<std::int32_t>(event.start_mark.line) + 1);
      message += u"found undefined alias";
      throw WendrilException(std::move(message), u"Yaml");
    }
    const Anchor& anchor = found->second;
    if (anchor.Open) TooDeep();
    // A raw text means a scalar, which may serve as a key and is placed without a copy or a charge
    // to the budget.
    if (!anchor.Raw.IsNull()) {
      Value raw = anchor.Raw;
      Place(anchor.Item, &raw);
      return;
    }
    if (KeyWanted()) KeysMustBeText();
    // The copy's depth counts from where it lands, so an alias deep in the document can exceed the
    // limit even though its anchor did not.
    Place(Copy(anchor.Item, stack_.size()), nullptr);
  }

  // A fresh copy of an anchored map or list, so that changing what one alias
  // gave leaves the others alone. Counted against the alias budget.
  Value Copy(const Value& value, std::size_t depth) {
    if (depth > static_cast<std::size_t>(kMaxDepth)) TooDeep();
    // Counts containers as well as scalars, before anything is built. If `a` is a list of ten
    // scalars, each `*a` costs 11, so a list of ten `*a` costs 110, and each alias to that list
    // costs 111.
    if (++copied_ > kAliasBudget) {
      throw WendrilException(
          u"The YAML's aliases expand to too many values (more than 1000000 beyond its own).",
          u"Yaml");
    }
    if (value.IsMap()) {
      auto map = MapObject::Make();
      for (const auto& entry : value.As<MapObject>()->Walk()) {
        map->Set(entry.Key, Copy(entry.Item, depth + 1));
      }
      return Value::Object(std::move(map));
    }
    if (value.IsList()) {
      const auto* list = value.As<ListObject>();
      auto copy = ListObject::Make();
      Value item;
      for (std::size_t i = 0; list->TryAt(i, item); ++i) copy->Append(Copy(item, depth + 1));
      return Value::Object(std::move(copy));
    }
    return value;
  }

  // Puts a finished node where it belongs: the document's root, a list's next
  // item, a map's key (`raw` is a scalar's own text) or the value of that key.
  void Place(Value value, const Value* raw) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return;
    }
    Frame& top = stack_.back();
    if (!top.IsMap) {
      top.Container.As<ListObject>()->Append(std::move(value));
      return;
    }
    if (!top.HasKey) {
      // `raw` is null for maps and lists, which can't be keys.
      if (!raw) KeysMustBeText();
      top.Key = *raw;
      top.HasKey = true;
      // Decided by the text alone, so a quoted "<<" merges too.
      top.Merging = raw->TextView() == u"<<";
      return;
    }
    auto* map = top.Container.As<MapObject>();
    // Cleared for merges as well, so that the next node is read as a key.
    top.HasKey = false;
    if (top.Merging) {
      Merge(*map, value);
    } else {
      map->Set(top.Key, std::move(value));
    }
  }

  // A merge key: the keys of one map or of a list of maps, each added only
  // when the map does not hold it yet; items that are not maps are ignored.
  static void Merge(MapObject& map, const Value& value) {
    auto merge_one = [&](const Value& source) {
      if (!source.IsMap()) return;
      for (const auto& entry : source.As<MapObject>()->Walk()) {
        // Keys already in the map win over merged ones. In a list of maps the earlier one wins:
        // with `<<: [*a, *b]`, a key found in both takes its value from `a`.
        if (!map.Contains(entry.Key.TextView())) map.Set(entry.Key, entry.Item);
      }
    };
    if (value.IsList()) {
      const auto* list = value.As<ListObject>();
      Value item;
      for (std::size_t i = 0; list->TryAt(i, item); ++i) merge_one(item);
    } else {
      merge_one(value);
    }
  }

  [[noreturn]] static void KeysMustBeText() {
    throw WendrilException(u"YAML keys must be text, numbers or true/false.", u"Yaml");
  }

  // A scalar's UTF-8 text in the builder's scratch buffer, as UTF-16.
  std::u16string_view Decode(const yaml_char_t* value, std::size_t length) {
    std::string_view bytes(reinterpret_cast<const char*>(value), length);
    // UTF-16 never needs more units than UTF-8 needs bytes, so the byte count is always enough
    // room.
    scratch_.resize(bytes.size());
    char16_t* end = Syntax::Utf8::DecodeValidTo(bytes, scratch_.data());
    // A null end means the quick decoding gave no result; the text then goes through `Decode` and
    // is held in `decoded_`, so that the returned view has an owner.
    if (end) return std::u16string_view(scratch_.data(), end - scratch_.data());
    decoded_ = Syntax::Utf8::Decode(bytes);
    return decoded_;
  }

 public:
  std::u16string Prefix(std::int32_t line) const {
    std::u16string message = u"Not valid YAML (";
    if (name_) {
      message += *name_;
      message += u", ";
    }
    message += u"line ";
    message += Syntax::Utf8::Decode(std::to_string(line));
    message += u"): ";
    return message;
  }

 private:
  // A view, not a copy: the caller's name has to outlive the builder.
  std::optional<std::u16string_view> name_;
  // The open containers, outermost first; empty while the next node is the document's root.
  std::vector<Frame> stack_;
  std::unordered_map<std::string, Anchor> anchors_;
  std::vector<Value> documents_;
  Value root_;
  // Values copied for aliases in the current document, checked against `kAliasBudget`.
  std::size_t copied_ = 0;
  std::u16string scratch_;
  std::u16string decoded_;
};

std::int32_t LineAt(std::string_view bytes, std::size_t offset) {
  std::int32_t line = 1;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) line += bytes[i] == '\n';
  return line;
}

[[noreturn]] void ParserError(const yaml_parser_t& parser, std::string_view bytes,
                              const Builder& builder) {
  // A reader error concerns the raw bytes, before they become tokens, and libyaml reports it by
  // byte offset; other errors carry a mark whose line counts from zero.
  std::int32_t line = parser.error == YAML_READER_ERROR
                          ? LineAt(bytes, parser.problem_offset)
                          : static_cast<std::int32_t>(parser.problem_mark.line) + 1;
  std::u16string message = builder.Prefix(line);
  const char* problem = parser.problem;
  if (!problem && parser.error == YAML_MEMORY_ERROR) problem = "out of memory";
  message += FirstLine(problem ? problem : "unknown problem");
  throw WendrilException(std::move(message), u"Yaml");
}

// Owns libyaml's parser so that it is freed when an error is thrown too. Copying is forbidden
// because two copies would free the same buffers.
struct Parser {
  yaml_parser_t parser;
  Parser() { yaml_parser_initialize(&parser); }
  ~Parser() { yaml_parser_delete(&parser); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
};

struct Event {
  yaml_event_t event;
  ~Event() { yaml_event_delete(&event); }
};

}  // namespace

// Words are matched only in the listed spellings, so "yes" and "tRUE" stay text. An empty plain
// scalar, such as the value in `key:`, is null.
Value PlainScalar(std::u16string_view text) {
  if (text.empty() || text == u"~" || text == u"null" || text == u"Null" || text == u"NULL") {
    return Value();
  }
  if (text == u"true" || text == u"True" || text == u"TRUE") return Value::Boolean(true);
  if (text == u"false" || text == u"False" || text == u"FALSE") return Value::Boolean(false);
  const double inf = std::numeric_limits<double>::infinity();
  if (text == u".inf" || text == u".Inf" || text == u"+.inf") return Value::Number(inf);
  if (text == u"-.inf" || text == u"-.Inf") return Value::Number(-inf);
  if (text == u".nan" || text == u".NaN") {
    return Value::Number(std::numeric_limits<double>::quiet_NaN());
  }
  double number = 0;
  if (TryHex(text, number) || TryDecimal(text, number)) return Value::Number(number);
  return Value::Text(text);
}

std::u16string FirstLine(std::string_view message) {
  // Without a line feed `find` gives `npos`, and `substr` then takes the whole message.
  std::string_view line = message.substr(0, message.find('\n'));
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!line.empty() && space(line.front())) line.remove_prefix(1);
  while (!line.empty() && space(line.back())) line.remove_suffix(1);
  return Syntax::Utf8::Decode(line);
}

Value Parse(std::u16string_view text, std::optional<std::u16string_view> name) {
  // The encoded bytes are a temporary that lives until the call returns, which is as long as the
  // parser reads them.
  return ParseUtf8(Syntax::Utf8::Encode(text), name);
}

Value ParseUtf8(std::string_view bytes, std::optional<std::u16string_view> name) {
  Parser parser;
  // libyaml reads the bytes in place, so they must stay unchanged until parsing ends.
  yaml_parser_set_input_string(&parser.parser, reinterpret_cast<const unsigned char*>(bytes.data()),
                               bytes.size());
  Builder builder(name);
  for (;;) {
    // A new event each turn, so its memory is freed before the next one is read, and also when
    // `Take` throws.
    Event event;
    if (!yaml_parser_parse(&parser.parser, &event.event)) {
      // Leaves the destructor nothing to free, since the failed call delivered no event;
      // `ParserError` then throws.
      event.event.type = YAML_NO_EVENT;
      ParserError(parser.parser, bytes, builder);
    }
    if (!builder.Take(event.event)) break;
  }
  return builder.Result();
}

}  // namespace Wendril::Core::Yaml
