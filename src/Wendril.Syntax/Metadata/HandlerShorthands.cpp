/*
 * Turns the named arguments of an event handler, such as toggle: $open, confirm: 'Sure?', into
 * steps, modifiers and problems. Two static tables, AllActions and AllModifiers, drive it: Read
 * looks names up in them, and several messages are put together from them. Statement then writes
 * one step out as ordinary code with a map back to the source, and Keys and KeyMatches interpret
 * the key: modifier. Steps and modifiers hold pointers to table rows and parsed arguments, not
 * copies, so those must outlive them.
 */
#include "Wendril.Syntax/Metadata/HandlerShorthands.h"

#include <algorithm>
#include <array>

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Metadata/DirectiveFlags.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

using Action = HandlerShorthands::Action;
using Modifier = HandlerShorthands::Modifier;
using MV = HandlerShorthands::ModifierValue;

// The word written in key: beside the name it is compared with in a key event. KeyMatches
// lower-cases the event's key first, so both columns must be lower case. "up" stands for "arrowup"
// and "space" for a single blank.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 13> kKeyNames = {{
    {u"enter", u"enter"},
    {u"escape", u"escape"},
    {u"esc", u"escape"},
    {u"space", u" "},
    {u"tab", u"tab"},
    {u"backspace", u"backspace"},
    {u"delete", u"delete"},
    {u"up", u"arrowup"},
    {u"down", u"arrowdown"},
    {u"left", u"arrowleft"},
    {u"right", u"arrowright"},
    {u"home", u"home"},
    {u"end", u"end"},
}};

std::u16string Joined(const std::vector<std::u16string>& words, std::u16string_view joint) {
  std::u16string out;
  for (const std::u16string& word : words) {
    if (!out.empty()) out += joint;
    out += word;
  }
  return out;
}

bool IsModifierKey(std::u16string_view word) {
  const auto& keys = HandlerShorthands::ModifierKeys();
  return std::find(keys.begin(), keys.end(), word) != keys.end();
}

// An item of a `key:` value as a key word (lower case), or none.
std::optional<std::u16string> KeyWord(const ExprNode* item) {
  std::optional<std::u16string_view> text = DirectiveFlags::Word(item);
  if (!text) {
    // A digit key such as key: 5 is a number, not a word, so its text is taken here. Only one
    // character passes: 12 is no key.
    const LiteralNode* number = item ? item->As<LiteralNode>() : nullptr;
    if (number && number->Kind == LiteralKind::Number && number->Text.size() == 1 &&
        CharClass::IsDigit(number->Text[0])) {
      text = number->Text;
    }
  }
  if (!text) return std::nullopt;
  std::u16string word = TextCase::ToLowerInvariant(*text);
  const bool single =
      word.size() == 1 && (CharClass::IsLetter(word[0]) || CharClass::IsDigit(word[0]));
  // The word is returned as written apart from its case: esc stays esc, and Keys later turns it
  // into escape.
  if (single || IsModifierKey(word) || HandlerShorthands::KeyName(word)) return word;
  return std::nullopt;
}

std::vector<const ExprNode*> KeyItems(const ExprNode& value) {
  std::vector<const ExprNode*> items;
  if (const auto* list = value.As<ListNode>()) {
    for (const ExprNode* item : list->Items) items.push_back(item);
  } else {
    items.push_back(&value);
  }
  return items;
}

const ArgumentNode* LastWith(const std::vector<HandlerShorthands::Step>& steps) {
  return steps.empty() ? nullptr : steps.back().Value;
}

}  // namespace

// A row with no statement (call, reset, cycle) can't be written out by Statement. The first bool
// says that the companion is required, the second that the companion is the field to change, as in
// add: $draft, to: $tags, where $tags changes. The vector is built on first use and never changed,
// so pointers from Get stay good.
const std::vector<Action>& HandlerShorthands::AllActions() {
  static const std::vector<Action> actions = {
      {u"toggle", std::nullopt, false, false, u"bool", u"{field} = not {field}",
       u"Flips a bool field: toggle: $open is open = not $open."},
      {u"call", u"with", false, false, std::nullopt, std::nullopt,
       u"Calls a function or one of the component's methods: call: $save, with: [$note.id]."},
      {u"increment", u"by", false, false, u"number", u"{field} = {field} + {companion}",
       u"Adds 1 (or by:) to a number field: increment: $count, by: 5."},
      {u"decrement", u"by", false, false, u"number", u"{field} = {field} - {companion}",
       u"Takes 1 (or by:) from a number field, never going below its min: (stock: int(min: 0)): "
       u"decrement: $stock."},
      {u"set", u"to", true, false, std::nullopt, u"{field} = {companion}",
       u"Sets a field to a value: set: $tab, to: 'notes'."},
      {u"add", u"to", true, true, u"list", u"{field} = {field}->push({value})",
       u"Adds a value to a list field: add: $draft, to: $tags."},
      {u"remove", u"from", true, true, u"list", u"{field} = {field}->remove({value})",
       u"Removes a value from a list field: remove: $tag, from: $tags."},
      {u"reset", std::nullopt, false, false, std::nullopt, std::nullopt,
       u"Puts a field (or a list of fields) back to its declared default: reset: $draft, or "
       u"reset: [$title, $done]."},
      {u"cycle", u"through", false, false, std::nullopt, std::nullopt,
       u"Moves a field to the next value of its enum, or of a list given with through:, wrapping "
       u"round: cycle: $view, through: ['list', 'grid']."},
      {u"save", std::nullopt, false, false, std::nullopt, u"{value}->save()",
       u"Saves a Wendril.Data record: save: $note is $note->save()."},
      {u"delete", std::nullopt, false, false, std::nullopt, u"{value}->delete()",
       u"Deletes a Wendril.Data record: delete: $note is $note->delete()."},
      {u"emit", std::nullopt, false, false, std::nullopt, u"@emit_event({value})",
       u"Sends an event to the page's live blocks: emit: 'notes-changed' is "
       u"@emit_event('notes-changed')."},
      {u"go", std::nullopt, false, false, std::nullopt, u"@live_redirect({value})",
       u"Sends the browser to a path on this site: go: '/notes' is @live_redirect('/notes')."},
  };
  return actions;
}

// The kind of value decides which check ModifierProblem makes. No modifier shares a name with an
// action; Read relies on that, as it looks for an action first.
const std::vector<Modifier>& HandlerShorthands::AllModifiers() {
  static const std::vector<Modifier> modifiers = {
      {u"confirm", MV::Text,
       u"Asks first, and runs only if the person says yes: confirm: 'Delete this note?'."},
      {u"key", MV::Keys,
       u"Runs only for this key, with any modifier keys: key: enter, key: [ctrl, s]."},
      {u"prevent", MV::Flag,
       u"Stops the browser's own action for the event, such as saving the page on ctrl+s: "
       u"prevent."},
      {u"debounce", MV::Duration,
       u"Waits until the events stop for this long, then runs once: debounce: 300ms."},
      {u"throttle", MV::Duration,
       u"Runs at most once in this long, however often the event fires: throttle: 1s."},
      {u"once", MV::Flag, u"Runs the first time only: once."},
      {u"self", MV::Flag,
       u"Runs only when the event starts on this element itself, not on something inside it: "
       u"self."},
      {u"disable", MV::Flag, u"Disables the element while its action runs: disable."},
  };
  return modifiers;
}

const std::vector<std::u16string>& HandlerShorthands::ActionNames() {
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> out;
    for (const Action& a : AllActions()) out.push_back(a.Name);
    return out;
  }();
  return names;
}

const std::vector<std::u16string>& HandlerShorthands::WindowWords() {
  static const std::vector<std::u16string> words = [] {
    std::vector<std::u16string> out;
    auto add = [&out](const std::u16string& word) {
      // Both set and add take to, and both increment and decrement take by, so a word may come up
      // twice.
      if (std::find(out.begin(), out.end(), word) == out.end()) out.push_back(word);
    };
    for (const Action& a : AllActions()) {
      // These two act on a page and its browser, so they are no window words.
      if (a.Name == u"emit" || a.Name == u"go") continue;
      add(a.Name);
      if (a.Companion) add(*a.Companion);
    }
    return out;
  }();
  return words;
}

const std::vector<std::u16string>& HandlerShorthands::ShorthandWords() {
  // Companion words such as by and to are left out, so Read's spelling suggestions never propose
  // one.
  static const std::vector<std::u16string> words = [] {
    std::vector<std::u16string> out = ActionNames();
    for (const Modifier& m : AllModifiers()) out.push_back(m.Name);
    return out;
  }();
  return words;
}

std::optional<std::u16string_view> HandlerShorthands::KeyName(std::u16string_view word) {
  for (const auto& [name, key] : kKeyNames) {
    if (name == word) return key;
  }
  return std::nullopt;
}

const std::vector<std::u16string>& HandlerShorthands::ModifierKeys() {
  static const std::vector<std::u16string> keys = {u"ctrl", u"alt", u"shift", u"meta"};
  return keys;
}

const Action* HandlerShorthands::Get(std::u16string_view name) {
  for (const Action& a : AllActions()) {
    if (a.Name == name) return &a;
  }
  return nullptr;
}

const Modifier* HandlerShorthands::GetModifier(std::u16string_view name) {
  for (const Modifier& m : AllModifiers()) {
    if (m.Name == name) return &m;
  }
  return nullptr;
}

// The expression the action changes, or null for one that changes no field, such as save or go.
// For reset it may be a whole list of fields.
const ExprNode* HandlerShorthands::Step::Field() const {
  if (!Action || !Value) return nullptr;
  if (Action->Name == u"reset" || Action->Name == u"cycle") return Value->Value;
  // A statement that mentions {field} marks an action that assigns to one. add: $draft, to: $tags
  // gives $tags, or null while to: is missing.
  if (Action->Statement && Action->Statement->find(u"{field}") != std::u16string::npos) {
    if (Action->FieldIsCompanion) return Companion ? Companion->Value : nullptr;
    return Value->Value;
  }
  return nullptr;
}

// Runs from the action to the end of its companion if it has one, so modifiers written between the
// two are inside it.
TextSpan HandlerShorthands::Step::Span() const {
  if (!Value) return {};
  const int32_t start = Value->Span.Start;
  const int32_t end = Companion ? Companion->Span.End() : Value->Span.End();
  return TextSpan(start, std::max(0, end - start));
}

// Finds accepted modifiers only, since Read stores none that has a problem. After a refused key: a
// second, good one is therefore taken and not called a repeat.
const ArgumentNode* HandlerShorthands::Reading::ModifierArgument(std::u16string_view name) const {
  for (const auto& [modifier, argument] : Modifiers) {
    if (modifier->Name == name) return argument;
  }
  return nullptr;
}

HandlerShorthands::Reading HandlerShorthands::Read(std::u16string_view text) {
  Reading r;
  r.ParsedArguments = ExpressionParser::ParseNamedArguments(text);
  for (ExprPtr node : r.ParsedArguments.Nodes) {
    const auto* argument = node->As<ArgumentNode>();
    if (!argument || !argument->Name) continue;
    const std::u16string name(*argument->Name);
    const Modifier* modifier = GetModifier(name);
    // A bare word is right only for a yes/no modifier such as prevent. Bare toggle or debounce is
    // reported here and becomes neither step nor modifier.
    if (argument->IsFlag && !(modifier && modifier->Value == MV::Flag)) {
      r.Problems.push_back({FlagMessage(name), std::nullopt, argument->Span});
      continue;
    }
    // Each action opens a step of its own, kept in written order: toggle: $a, call: $b makes two.
    if (const Action* action = Get(name)) {
      r.Steps.push_back({action, argument, nullptr});
      continue;
    }
    if (modifier) {
      if (r.ModifierArgument(name)) {
        r.Problems.push_back({name + u": is given twice. A handler takes each modifier once.",
                              std::nullopt, argument->NameSpan});
      } else if (auto problem = ModifierProblem(*modifier, argument->Value)) {
        r.Problems.push_back(
            {*problem, std::nullopt, argument->Value ? argument->Value->Span : argument->Span});
      } else {
        r.Modifiers.emplace_back(modifier, argument);
      }
      continue;
    }
    // Only the latest step can take a companion, and only one. In increment: $count, once, by: 5
    // the modifier adds no step, so by: still finds increment.
    if (LastWith(r.Steps) && r.Steps.back().Action->Companion == name &&
        !r.Steps.back().Companion) {
      r.Steps.back().Companion = argument;
      continue;
    }
    // A companion word that found no place: name the actions that take it. A second to: gives "to:
    // goes straight after set: or add:, and only once."
    std::vector<std::u16string> takers;
    for (const Action& a : AllActions()) {
      if (a.Companion == name) takers.push_back(a.Name + u":");
    }
    if (!takers.empty()) {
      r.Problems.push_back(
          {name + u": goes straight after " + Joined(takers, u" or ") + u", and only once.",
           std::nullopt, argument->NameSpan});
    } else {
      r.Problems.push_back(
          {UnknownMessage(name), Spelling::Closest(name, ShorthandWords()), argument->NameSpan});
    }
  }
  // Has to wait until all arguments are read, as a companion comes after its action. A table row
  // that requires a companion must also name one, since the name is dereferenced here.
  for (const Step& step : r.Steps) {
    if (step.Action->CompanionRequired && !step.Companion) {
      r.Problems.push_back({step.Action->Name + u": needs " + *step.Action->Companion +
                                u": as well. " + step.Action->Description,
                            std::nullopt, step.Value->NameSpan});
    }
  }
  // Refused modifiers aren't in the list, so a lone bad key: reports just its own problem.
  if (r.Steps.empty() && !r.Modifiers.empty()) {
    const ArgumentNode* first = r.Modifiers.front().second;
    r.Problems.push_back({std::u16string(first->Name.value_or(u"")) +
                              u": changes when an action runs, and this handler has no action. "
                              u"Add one, such as call: $save or toggle: $open.",
                          std::nullopt, first->NameSpan});
  }
  return r;
}

// Fills the action's pattern with source text and keeps, for each character, the source position
// it stands for. With toggle: at 0 and $open at 8, the text is "$open = not $open" and the offsets
// are 8 to 12, seven zeros, 8 to 12, then 13.
HandlerShorthands::StatementText HandlerShorthands::Statement(const Step& step,
                                                              std::u16string_view source) {
  StatementText out;
  if (!step.Action || !step.Action->Statement || !step.Value) return out;
  out.Found = true;
  // Characters that come from the pattern have no source of their own, so they point at the
  // action's name.
  const int32_t name_at = step.Value->NameSpan.Start;
  const std::u16string& pattern = *step.Action->Statement;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] != u'{') {
      out.Text += pattern[i++];
      out.Offsets.push_back(name_at);
      continue;
    }
    size_t close = pattern.find(u'}', i);
    if (close == std::u16string::npos) close = pattern.size();
    const std::u16string_view placeholder(pattern.data() + i + 1, close - i - 1);
    i = close + 1;
    const ExprNode* expression = nullptr;
    if (placeholder == u"field") {
      expression = step.Field();
    } else if (placeholder == u"value") {
      expression = step.Value->Value;
    } else if (step.Companion) {
      expression = step.Companion->Value;
    }
    // The amount may be left out: increment: $count becomes "$count = $count + 1".
    if (!expression) {
      out.Text += u'1';
      out.Offsets.push_back(name_at);
      continue;
    }
    // substr throws if the start is past the end, so start is cut to the source size first, and
    // then the length to what remains.
    const size_t start = std::min<size_t>(std::max(0, expression->Span.Start), source.size());
    const size_t length =
        std::min<size_t>(std::max(0, expression->Span.Length), source.size() - start);
    std::u16string_view piece = source.substr(start, length);
    size_t skip = 0;
    // At the very start of the text the field is what gets assigned, and $.open is written there
    // as $open; later uses stay as they are. toggle: $.open gives "$open = not $.open". The dot's
    // offset is skipped with it, so the characters after it still map to their own places.
    if (placeholder == u"field" && out.Text.empty() && piece.size() >= 2 &&
        piece.starts_with(u"$.")) {
      out.Text += u'$';
      out.Offsets.push_back(static_cast<int32_t>(start));
      skip = 2;
    }
    for (size_t k = skip; k < piece.size(); ++k) {
      out.Text += piece[k];
      out.Offsets.push_back(static_cast<int32_t>(start + k));
    }
  }
  // One more entry than characters, so a span that ends at the end of the text can be mapped as
  // well.
  out.Offsets.push_back(out.Offsets.empty() ? name_at : out.Offsets.back() + 1);
  return out;
}

// Gives the key by its event name and the modifier keys as listed: [ctrl, up] gives "arrowup" with
// ctrl. Items that are no key word are skipped, the last key wins, and with no key the first part
// is empty.
std::pair<std::u16string, std::vector<std::u16string>> HandlerShorthands::Keys(
    const ExprNode& key_value) {
  std::pair<std::u16string, std::vector<std::u16string>> out;
  for (const ExprNode* item : KeyItems(key_value)) {
    std::optional<std::u16string> word = KeyWord(item);
    if (!word) continue;
    if (IsModifierKey(*word)) {
      out.second.push_back(*word);
    } else if (auto key = KeyName(*word)) {
      out.first = std::u16string(*key);
    } else {
      out.first = *word;
    }
  }
  return out;
}

bool HandlerShorthands::KeyMatches(const ExprNode& key_value,
                                   const std::optional<KeyEvent>& event) {
  const auto [key, modifiers] = Keys(key_value);
  if (!event || !event->Key || TextCase::ToLowerInvariant(*event->Key) != key) return false;
  const std::array<std::pair<std::u16string_view, const std::optional<bool>*>, 4> held = {{
      {u"ctrl", &event->Ctrl},
      {u"alt", &event->Alt},
      {u"shift", &event->Shift},
      {u"meta", &event->Meta},
  }};
  for (const auto& [name, state] : held) {
    const bool listed = std::find(modifiers.begin(), modifiers.end(), name) != modifiers.end();
    // A known state must agree with the list both ways: for key: [ctrl, s], ctrl not held fails
    // and so does shift held. An unknown state passes only if that modifier isn't listed.
    if (state->has_value() ? **state != listed : listed) return false;
  }
  return true;
}

std::u16string HandlerShorthands::UnknownMessage(std::u16string_view name) {
  std::vector<std::u16string> actions;
  for (const Action& a : AllActions()) actions.push_back(a.Name + u":");
  std::vector<std::u16string> modifiers;
  for (const Modifier& m : AllModifiers()) modifiers.push_back(m.Written());
  return u"A handler has no '" + std::u16string(name) + u":' shorthand. It takes " +
         Joined(actions, u", ") + u" (with " + Joined(modifiers, u", ") +
         u"), a function to call, or statements.";
}

std::u16string HandlerShorthands::FlagMessage(std::u16string_view name) {
  const std::u16string* description = nullptr;
  if (const Action* a = Get(name)) description = &a->Description;
  if (const Modifier* m = GetModifier(name)) description = &m->Description;
  // A known name is told what value it needs. Others, companion words such as by among them, get
  // the list of flags: prevent, once, self, disable.
  if (description) {
    return std::u16string(name) + u" isn't a yes/no option, so it needs a value: " +
           DirectiveFlags::Example(name, *description) + u".";
  }
  std::vector<std::u16string> flags;
  for (const Modifier& m : AllModifiers()) {
    if (m.Value == MV::Flag) flags.push_back(m.Name);
  }
  return u"A handler has no '" + std::u16string(name) + u"' flag. Its yes/no modifiers are " +
         Joined(flags, u", ") + u".";
}

// Suits only actions with a FieldType, such as toggle or add; without one the type in the sentence
// is blank.
std::u16string HandlerShorthands::FieldTypeMessage(const Action& action, std::u16string_view field,
                                                   std::u16string_view type) {
  return action.Name + u": works on a " + action.FieldType.value_or(u"") + u" field, and " +
         std::u16string(field) + u" is " + std::u16string(type) + u". " + action.Description;
}

std::u16string HandlerShorthands::BareBoolMessage(std::u16string_view field) {
  return u"A handler's value is an action to run, and " + std::u16string(field) +
         u" is a bool. Write toggle: " + std::u16string(field) + u" to flip it.";
}

std::u16string HandlerShorthands::WindowModifierMessage(std::u16string_view name) {
  return std::u16string(name) +
         u": works on pages, where the browser runs it. A window handler takes actions only, "
         u"such as toggle: or call:.";
}

std::optional<std::u16string> HandlerShorthands::ModifierProblem(const Modifier& modifier,
                                                                 const ExprNode* value) {
  switch (modifier.Value) {
    case MV::Keys: {
      if (!value) break;
      // Modifier keys are not counted: [ctrl] gives 0 and [a, b] gives 2, and both are refused,
      // because a handler waits for exactly one key.
      int keys = 0;
      for (const ExprNode* item : KeyItems(*value)) {
        std::optional<std::u16string> word = KeyWord(item);
        if (!word) {
          return u"key: takes a key name (enter, escape, space, tab, up, down, left, right, a "
                 u"letter or a digit), or a list with ctrl, alt, shift or meta: key: [ctrl, s].";
        }
        if (!IsModifierKey(*word)) ++keys;
      }
      if (keys == 0) {
        return u"key: needs a key as well as ctrl, alt, shift or meta: key: [ctrl, s].";
      }
      if (keys > 1) {
        return u"key: takes one key, with any of ctrl, alt, shift and meta: key: [ctrl, s].";
      }
      break;
    }
    case MV::Flag:
      // A bool literal is needed, so once: $flag is refused.
      if (!DirectiveFlags::BoolLiteral(value)) {
        return modifier.Name + u" is a yes/no option: write " + modifier.Name +
               u" on its own, or not " + modifier.Name + u".";
      }
      break;
    case MV::Text:
    case MV::Duration:
      break;
  }
  return std::nullopt;
}

}  // namespace Wendril::Syntax
