#include "Wendril.Core/Runtime/Natives/SlashPathType.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/NativeOperators.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

// Reads the names of a slash path, or gives the problem.
bool ReadNames(std::u16string_view text, std::vector<std::u16string>& names,
               std::u16string& problem) {
  text = NativeType::StripSpace(text);
  if (text.find(u'\\') != std::u16string_view::npos) {
    problem = u"names are joined by /, not \\";
    return false;
  }
  for (char16_t c : text) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) {
      problem = u"it has a control character, such as a new line or a tab, in it";
      return false;
    }
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'/') continue;
    const std::u16string_view piece = text.substr(start, i - start);
    start = i + 1;
    // Spaces at the ends dropped, each run inside made one.
    std::u16string name;
    for (std::size_t j = 0; j < piece.size(); ++j) {
      if (piece[j] == u' ') continue;
      if (!name.empty() && piece[j - 1] == u' ') name += u' ';
      name += piece[j];
    }
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (names.empty()) {
        problem = u"its .. goes above /";
        return false;
      }
      names.pop_back();
      continue;
    }
    names.push_back(std::move(name));
  }
  return true;
}

std::u16string TextOf(const Value& value) {
  auto* native = dynamic_cast<NativeText*>(Values::Unwrap(value).Object());
  return native ? native->Text() : u"/";
}

Value SegmentsField(const Value& self) {
  std::vector<Value> items;
  for (const auto& n : SlashPathType::Segments(self)) items.push_back(Value::Text(n));
  return Value::Object(ListObject::Make(std::move(items)));
}

Value NameField(const Value& self) {
  const auto names = SlashPathType::Segments(self);
  return Value::Text(names.empty() ? std::u16string() : names.back());
}

Value ParentField(const Value& self) {
  auto names = SlashPathType::Segments(self);
  if (names.empty()) return Value();
  names.pop_back();
  return SlashPathType::Of(std::move(names));
}

Value DepthField(const Value& self) {
  return Value::Number(static_cast<double>(SlashPathType::Segments(self).size()));
}

Value IsRootField(const Value& self) {
  return Value::Boolean(SlashPathType::Segments(self).empty());
}

Value JoinMethod(const Value& self, CallContext& context) {
  const Value* more = context.Argument(0, u"more");
  return SlashPathType::Join(self, more ? Values::ToStr(*more) : u"");
}

Value IsWithinMethod(const Value& self, CallContext& context) {
  const Value* argument = context.Argument(0, u"other");
  const Value other =
      argument ? NativeTypeRegistry::Get(u"slash_path")->Coerce(*argument) : Value::Unset();
  if (other.IsUnset()) {
    throw WendrilException(u"is_within needs a slash_path, such as /docs, not " +
                               Values::Describe(argument ? *argument : Value()) + u".",
                           u"Type");
  }
  const auto mine = SlashPathType::Segments(self);
  const auto theirs = SlashPathType::Segments(other);
  if (theirs.size() > mine.size()) return Value::Boolean(false);
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    if (theirs[i] != mine[i]) return Value::Boolean(false);
  }
  return Value::Boolean(true);
}

}  // namespace

bool SlashPathType::Parse(std::u16string_view text, Value& result,
                          std::optional<std::u16string>& problem) const {
  std::vector<std::u16string> names;
  std::u16string why;
  if (!ReadNames(text, names, why)) {
    problem = std::move(why);
    return false;
  }
  result = Of(std::move(names));
  return true;
}

Value SlashPathType::Of(std::vector<std::u16string> names) {
  std::u16string text = u"/";
  std::vector<Value> items;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += u'/';
    text += names[i];
    items.push_back(Value::Text(names[i]));
  }
  return NativeText::Make(u"slash_path", std::move(text),
                          {{u"segments", Value::Object(ListObject::Make(std::move(items)))}});
}

std::vector<std::u16string> SlashPathType::Segments(const Value& value) {
  auto* native = dynamic_cast<NativeText*>(Values::Unwrap(value).Object());
  const Value* segments = native ? native->Part(u"segments") : nullptr;
  std::vector<std::u16string> names;
  if (!segments) return names;
  for (std::size_t i = 0, n = Values::ListCount(*segments); i < n; ++i) {
    names.push_back(Values::ToStr(Values::ListAt(*segments, i)));
  }
  return names;
}

Value SlashPathType::Join(const Value& value, std::u16string_view more) {
  const std::u16string text = TextOf(value);
  std::vector<std::u16string> names;
  std::u16string problem;
  if (!ReadNames(text + u"/" + std::u16string(more), names, problem)) {
    throw WendrilException(
        text + u" + '" + std::u16string(more) + u"' isn't a slash_path: " + problem + u".",
        u"Value");
  }
  return Of(std::move(names));
}

const Iteration& SlashPathType::GetIteration() const {
  static const Iteration kNames{u"slash_path", [](const Value& value) {
                                  std::vector<Value> paths;
                                  for (auto& name : Segments(value)) {
                                    paths.push_back(Of({std::move(name)}));
                                  }
                                  return paths;
                                }};
  return kNames;
}

void SlashPathType::DeclareOperators(NativeOperators& operators) const {
  operators
      .Binary(u"+", u"slash_path", u"string", u"slash_path",
              u"The path with more names added and tidied: /docs + 'guides/../start' is "
              u"/docs/start.",
              [](const Value& left, const Value& right) {
                return Join(left, Values::Unwrap(right).TextView());
              })
      .Binary(u"+", u"slash_path", u"slash_path", u"slash_path",
              u"The second path's names added to the first: /docs + /guides is /docs/guides.",
              [](const Value& left, const Value& right) { return Join(left, TextOf(right)); });
}

std::optional<std::vector<std::u16string>> SlashPathType::StringMethods() const {
  auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
  methods.insert(methods.end(), {u"split", u"lower", u"upper", u"replace"});
  return methods;
}

void SlashPathType::DeclareMembers(NativeMembers& members) const {
  const std::u16string let =
      u"<let name=\"x\" type=\"slash_path\" value=\"'/My Apps/Notes/Today'\" />\n";
  members
      .Field(u"segments", u"list", u"The names in order: ['My Apps', 'Notes'] for /My Apps/Notes.",
             &SegmentsField)
      .Examples(u"slash_path.segments", let + u"<echo>{ $x.segments }</echo>")
      .Field(u"name", u"string", u"The last name: Notes in /My Apps/Notes, or '' for /.",
             &NameField)
      .Examples(u"slash_path.name", let + u"<echo>{ $x.name }</echo>")
      .Field(u"parent", u"slash_path",
             u"The path one up: /My Apps for /My Apps/Notes, / for /My Apps, and null for /.",
             &ParentField)
      .Examples(u"slash_path.parent", let + u"<echo>{ $x.parent }</echo>")
      .Field(u"depth", u"number", u"How many names it has: 2 for /My Apps/Notes, 0 for /.",
             &DepthField)
      .Examples(u"slash_path.depth", let + u"<echo>{ $x.depth }</echo>")
      .Field(u"is_root", u"bool", u"True for / itself.", &IsRootField)
      .Examples(u"slash_path.is_root", let + u"<echo>{ $x.is_root }</echo>")
      .Method(u"join", u"more: string",
              u"The path with more names added on the end and tidied: /docs joined with "
              u"'guides/../start' is /docs/start. A / at the start of more is ignored.",
              u"slash_path", &JoinMethod)
      .RefusesMissing()
      .Examples(u"slash_path->join", let + u"<echo>{ $x->join('../Tomorrow') }</echo>")
      .Method(u"is_within", u"other: slash_path",
              u"True when it is the other path or under it: /docs/guides/start is within /docs. "
              u"Names are compared exactly, case included.",
              u"bool", &IsWithinMethod)
      .Examples(u"slash_path->is_within", let + u"<echo>{ $x->is_within('/My Apps') }</echo>");
}

}  // namespace Wendril::Core
