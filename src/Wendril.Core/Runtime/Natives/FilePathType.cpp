/*
 * Builds path values that carry their text together with the names it splits into at / and \.
 * Parse checks the text, then hands it to Of, which also makes the results of + and of the folder
 * field, so text and names come from the same string. The member functions don't search the text
 * again: they read the stored names back through Segments. The root has a single, empty name, so
 * its name, stem and extension are empty and its folder is null.
 */
#include "Wendril.Core/Runtime/Natives/FilePathType.h"

#include "Wendril.Core/Runtime/Natives/NativeOperators.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

std::vector<Value> Texts(const std::vector<std::u16string>& names) {
  std::vector<Value> items;
  items.reserve(names.size());
  for (const auto& n : names) items.push_back(Value::Text(n));
  return items;
}

Value NameField(const Value& self) { return Value::Text(FilePathType::Last(self)); }
Value StemField(const Value& self) {
  return Value::Text(FilePathType::Stem(FilePathType::Last(self)));
}
Value ExtensionField(const Value& self) {
  return Value::Text(FilePathType::Extension(FilePathType::Last(self)));
}

// Joins all names but the last with /, whichever separator the text used: C:\Reports\May.pdf gives
// C:/Reports.
Value FolderField(const Value& self) {
  const auto segments = FilePathType::Segments(self);
  // One name leaves nothing to be inside of, so ./ (the single name '.') and / both give null.
  if (segments.size() < 2) return Value();
  std::u16string folder;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    if (i) folder += u'/';
    folder += segments[i];
  }
  // Only the empty name before a leading / is left: the folder is the root.
  if (folder.empty()) folder = u"/";
  return FilePathType::Of(folder);
}

Value SegmentsField(const Value& self) {
  return Value::Object(ListObject::Make(Texts(FilePathType::Segments(self))));
}

}  // namespace

bool FilePathType::Parse(std::u16string_view text, Value& result,
                         std::optional<std::u16string>& problem) const {
  text = StripSpace(text);
  if (text.empty()) {
    problem = u"it is empty";
    return false;
  }
  // Refuses the control characters below the space and those from 0x7F to 0x9F. This runs here and
  // not in Of, so a caller of Of has to bring text that is fit to keep.
  for (char16_t c : text) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) {
      problem = u"it has a control character, such as a new line or a tab, in it";
      return false;
    }
  }
  result = Of(text);
  return true;
}

// The names are split once, here, and stored beside the text. Code that makes a file_path another
// way must add the segments part too, or Segments finds no names.
Value FilePathType::Of(std::u16string_view text) {
  return NativeText::Make(u"file_path", std::u16string(text),
                          {{u"segments", Value::Object(ListObject::Make(Texts(Split(text))))}});
}

std::vector<std::u16string> FilePathType::Split(std::u16string_view text) {
  std::vector<std::u16string> names;
  std::size_t start = 0;
  // The index runs one past the end so that the last name is added as well: in a/b, i = 1 adds a
  // and i = 3 adds b. Doubled separators leave an empty name between them, and a leading one
  // leaves an empty first name, which FolderField relies on to recognise the root.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      names.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  while (names.size() > 1 && names.back().empty()) names.pop_back();
  return names;
}

// Gives an empty list, not an error, for a value that isn't native text or has no segments part.
std::vector<std::u16string> FilePathType::Segments(const Value& value) {
  auto* native = dynamic_cast<NativeText*>(Values::Unwrap(value).Object());
  const Value* segments = native ? native->Part(u"segments") : nullptr;
  std::vector<std::u16string> names;
  if (!segments) return names;
  for (std::size_t i = 0, n = Values::ListCount(*segments); i < n; ++i) {
    names.push_back(Values::ToStr(Values::ListAt(*segments, i)));
  }
  return names;
}

std::u16string FilePathType::Last(const Value& value) {
  const auto segments = Segments(value);
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (!it->empty()) return *it;
  }
  return {};
}

std::u16string FilePathType::Stem(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  // A dot in first place doesn't start an extension: .profile is all stem. Extension uses the same
  // test, so the two agree on where a name is cut.
  if (dot == std::u16string_view::npos || dot < 1) return std::u16string(name);
  return std::u16string(name.substr(0, dot));
}

std::u16string FilePathType::Extension(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot < 1) return {};
  // With the dot at the very end, dot + 1 equals the length, which substr accepts, and the
  // extension is empty.
  return std::u16string(name.substr(dot + 1));
}

// Separators are trimmed on both sides of the joint and one / is put back: ./data/ + /input.txt is
// ./data/input.txt. A right side that starts with / is therefore added below the left one and
// doesn't replace it. The root is trimmed to nothing and gets its / back from the joint.
Value FilePathType::Join(const Value& value, std::u16string_view more) {
  auto* native = dynamic_cast<NativeText*>(Values::Unwrap(value).Object());
  // Text() gives a copy: keep it, the view below reads it.
  const std::u16string own = native ? native->Text() : std::u16string();
  std::u16string_view left = own;
  while (!left.empty() && IsSeparator(left.back())) left.remove_suffix(1);
  while (!more.empty() && IsSeparator(more.front())) more.remove_prefix(1);
  return Of(std::u16string(left) + u"/" + std::u16string(more));
}

void FilePathType::DeclareOperators(NativeOperators& operators) const {
  operators.Binary(
      u"+", u"file_path", u"string", u"file_path",
      u"The path with more names added after a /: ./data + 'input.txt' is ./data/input.txt.",
      [](const Value& left, const Value& right) {
        return Join(left, Values::Unwrap(right).TextView());
      });
}

std::optional<std::vector<std::u16string>> FilePathType::StringMethods() const {
  auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
  methods.insert(methods.end(), {u"split", u"lower", u"upper", u"replace"});
  return methods;
}

void FilePathType::DeclareMembers(NativeMembers& members) const {
  // The sample has two dots in its last name to show that only the last one counts: stem
  // summary.final, extension pdf.
  const std::u16string let = u"$p: file_path = ./reports/may/summary.final.pdf\n";
  members
      .Field(u"name", u"string",
             u"The last name, extension included: summary.pdf in ./reports/summary.pdf.",
             &NameField)
      .Examples(u"file_path.name", let + u"echo $p.name")
      .Field(u"stem", u"string",
             u"The last name without its extension: summary in ./reports/summary.pdf, "
             u"summary.final in summary.final.pdf.",
             &StemField)
      .Examples(u"file_path.stem", let + u"echo $p.stem")
      .Field(u"extension", u"string",
             u"The extension after the last dot, without the dot: pdf in ./reports/summary.pdf, "
             u"or '' when there is none.",
             &ExtensionField)
      .Examples(u"file_path.extension", let + u"echo $p.extension")
      .Field(u"folder", u"file_path",
             u"The path of the folder it is in: ./reports for ./reports/summary.pdf, and null for "
             u"./ itself.",
             &FolderField)
      .Examples(u"file_path.folder", let + u"echo $p.folder")
      .Field(u"segments", u"list",
             u"The names in order, as written: ['.', 'reports', 'summary.pdf'] for "
             u"./reports/summary.pdf.",
             &SegmentsField)
      .Examples(u"file_path.segments", let + u"echo $p.segments");
}

}  // namespace Wendril::Core
