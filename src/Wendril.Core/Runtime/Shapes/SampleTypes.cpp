/*
 * Builds the fields of a record type from a JSON sample on disk. Load finds the file, refuses one
 * outside the project folder, parses it and passes the value to Fill, which brings an object or a
 * list of objects down to one map. FieldsOf makes a field for each usable key with a type from
 * TypeOf, and TypeOf returns to FieldsOf through Nested for objects, one level deeper each time.
 * Nothing is held between calls: the depth and the declaring type travel as arguments.
 */
#include "Wendril.Core/Runtime/Shapes/SampleTypes.h"

#include <algorithm>
#include <filesystem>

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace fs = std::filesystem;

namespace {

bool Contains(const std::vector<std::u16string>& names, std::u16string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether `path` lies inside `folder`, both with symlinks resolved.
bool IsInside(const fs::path& path, const fs::path& folder) {
  // Compares whole path components, not characters, so /work/app2/x isn't inside /work/app: app2
  // differs from app.
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

void SampleTypes::Load(const DeclarationRun& run, RecordType& type, std::u16string_view written) {
  std::u16string text(written);
  const IFileSystem& files = HostServices::Files();
  std::u16string directory = run.ModuleRef ? run.ModuleRef->Directory() : u".";
  fs::path base = fs::path(Syntax::Utf8::Encode(directory));
  fs::path file = fs::path(Syntax::Utf8::Encode(text));
  // A relative path counts from the module's folder, or from the current one when the run has no
  // module. An absolute path is kept and still has to pass the folder check below.
  if (file.is_relative()) file = base / file;
  const std::u16string file_path = Syntax::Utf8::Decode(file.string());
  std::u16string missing = u"The sample file '" + text + u"' doesn't exist.";
  if (!files.FileExists(file_path)) throw run.Error(missing, u"path", u"FileNotFound");
  // A sample file stays inside the project folder: the folder of the nearest
  // project file, else the script's own folder.
  fs::path project = base;
  if (auto config = ProjectConfig::Find(directory))
    project = fs::path(Syntax::Utf8::Encode(*config)).parent_path();
  std::optional<std::u16string> real_file = files.RealPath(file_path);
  std::optional<std::u16string> real_project =
      files.RealPath(Syntax::Utf8::Decode(project.string()));
  // Both paths must resolve before they can be compared; when either doesn't, the file is refused
  // as one outside the folder.
  if (!real_file || !real_project ||
      !IsInside(fs::path(Syntax::Utf8::Encode(*real_file)),
                fs::path(Syntax::Utf8::Encode(*real_project)))) {
    throw run.Error(u"The sample file '" + text + u"' is outside the project folder.", u"path",
                    u"Access");
  }
  std::u16string json;
  try {
    // Reads the resolved path that has just passed the check, not the one written in the script.
    json = files.ReadText(*real_file);
  } catch (const std::exception&) {
    throw run.Error(missing, u"path", u"FileNotFound");
  }
  Value sample;
  try {
    sample = Values::ParseJson(json);
  } catch (const WendrilException& error) {
    throw run.Error(u"The sample file '" + text + u"' isn't JSON: " + error.Message(), u"path",
                    u"Json");
  }
  Fill(type, sample, text, run);
}

void SampleTypes::Fill(RecordType& type, const Value& sample, std::u16string_view path,
                       const DeclarationRun& run) {
  std::vector<Value> maps;
  if (sample.IsMap()) {
    maps.push_back(sample);
  } else if (sample.IsList() && Values::ListCount(sample) > 0) {
    for (std::size_t i = 0; i < Values::ListCount(sample); ++i) {
      Value item = Values::ListAt(sample, i);
      if (!item.IsMap()) {
        // One item that isn't an object spoils the whole list: with the maps cleared it ends in
        // the same error as an empty list.
        maps.clear();
        break;
      }
      maps.push_back(item);
    }
  }
  if (maps.empty()) {
    throw run.Error(u"The sample file '" + std::u16string(path) +
                        u"' must hold a JSON object, or a list of objects.",
                    u"path", u"Syntax");
  }
  Ref<MapObject> merged = sample.IsMap() ? Ref<MapObject>(sample.As<MapObject>()) : MergeMaps(maps);
  std::vector<std::u16string> not_in_all =
      sample.IsMap() ? std::vector<std::u16string>{} : KeysNotInAll(maps);
  for (FieldPtr& field : FieldsOf(*merged, not_in_all, type.TypeNameText, type, 0))
    type.SetField(std::move(field));
}

std::vector<FieldPtr> SampleTypes::FieldsOf(const MapObject& map,
                                            const std::vector<std::u16string>& not_in_all,
                                            std::u16string_view prefix, const RecordType& declaring,
                                            int depth) {
  std::vector<FieldPtr> fields;
  for (const MapObject::Entry& entry : map.Snapshot()) {
    std::u16string key(entry.Key.TextView());
    auto name = FieldName(key);
    if (!name) continue;
    // A nested type is named after its place, so the key owner in the type Repo gives Repo.owner.
    TypeRefPtr type = TypeOf(entry.Item, std::u16string(prefix) + u"." + *name, declaring, depth);
    bool optional = Contains(not_in_all, key) || entry.Item.IsNull();
    // The field is read by the key as the data spells it, since its name may have been changed to
    // fit: first_name is read from first-name.
    fields.push_back(std::make_shared<FieldDefinition>(
        *name, type, key != *name ? std::optional<std::u16string>(key) : std::nullopt,
        FromPath{PathSegment{key, 0, false}}, std::nullopt, std::nullopt, u"From the sample file.",
        optional));
  }
  return fields;
}

// Characters other than letters, digits and underscores become underscores, and a leading digit
// gets one put before it, so 2fa-code gives _2fa_code. A key without any letter, such as 123 or
// the empty key, gives nothing, and FieldsOf makes no field for it.
std::optional<std::u16string> SampleTypes::FieldName(std::u16string_view key) {
  std::u16string name;
  bool any_letter = false;
  for (char16_t c : key) {
    bool letter = Syntax::CharClass::IsLetter(c);
    any_letter = any_letter || letter;
    name += letter || (c >= u'0' && c <= u'9') || c == u'_' ? c : u'_';
  }
  if (!any_letter) return std::nullopt;
  if (!Syntax::CharClass::IsLetter(name[0]) && name[0] != u'_') name.insert(name.begin(), u'_');
  return name;
}

TypeRefPtr SampleTypes::TypeOf(const Value& sample, std::u16string_view nested_name,
                               const RecordType& declaring, int depth) {
  if (sample.IsText()) return TypeRef::Named(u"string");
  if (sample.IsNumber()) return TypeRef::Named(u"number");
  if (sample.IsBool()) return TypeRef::Named(u"bool");
  if (sample.IsMap()) {
    // Depth is 0 for the fields of the declared type, so an object at depth 7 still becomes a
    // record and one at depth 8 is typed map.
    if (depth > kMaxDepth) return TypeRef::Named(u"map");
    Ref<RecordType> nested = Nested(nested_name, *sample.As<MapObject>(), {}, declaring, depth);
    return TypeRef::To(Value::Object(nested), std::u16string(nested_name));
  }
  if (sample.IsList()) {
    std::vector<Value> items;
    for (std::size_t i = 0; i < Values::ListCount(sample); ++i) {
      Value item = Values::ListAt(sample, i);
      // Null items say nothing about the item type, so [null, 1] is a list of number.
      if (!item.IsNull()) items.push_back(item);
    }
    if (items.empty()) return TypeRef::Named(u"any", 1);
    bool all_maps =
        std::all_of(items.begin(), items.end(), [](const Value& v) { return v.IsMap(); });
    // Past the depth limit a list of objects goes on to the test below and ends as a list of any.
    if (all_maps && depth <= kMaxDepth) {
      Ref<RecordType> nested =
          Nested(nested_name, *MergeMaps(items), KeysNotInAll(items), declaring, depth);
      return TypeRef::To(Value::Object(nested), std::u16string(nested_name))->ListOf();
    }
    std::u16string first = Values::TypeOf(items.front());
    bool same = std::all_of(items.begin(), items.end(),
                            [&first](const Value& v) { return Values::TypeOf(v) == first; });
    if (same && (first == u"string" || first == u"number" || first == u"bool"))
      return TypeRef::Named(first, 1);
    return TypeRef::Named(u"any", 1);
  }
  return TypeRef::Named(u"any", 0, true);
}

// The extra policy, scope and module come from the outermost declared type at every level, as
// declaring is passed on unchanged.
Ref<RecordType> SampleTypes::Nested(std::u16string_view name, const MapObject& map,
                                    const std::vector<std::u16string>& not_in_all,
                                    const RecordType& declaring, int depth) {
  auto nested = RecordType::Make(std::u16string(name), std::nullopt, declaring.Extra,
                                 declaring.Scope(), declaring.Module());
  for (FieldPtr& field : FieldsOf(map, not_in_all, name, declaring, depth + 1))
    nested->SetField(std::move(field));
  return nested;
}

// For each key the first value that isn't null wins: {a: null} and {a: 1} merge to a = 1. Objects
// under the same key aren't merged with one another; the first is taken whole.
Ref<MapObject> SampleTypes::MergeMaps(const std::vector<Value>& maps) {
  auto merged = MapObject::Make();
  for (const Value& map : maps) {
    for (const MapObject::Entry& entry : map.As<MapObject>()->Snapshot()) {
      Value held;
      if (!merged->TryGet(entry.Key, held) || held.IsNull()) merged->Set(entry.Key, entry.Item);
    }
  }
  return merged;
}

// Gathers the keys in the order met, then keeps those that some map lacks or holds as null. For
// {a: 1, b: 2} and {a: null} that is both a and b.
std::vector<std::u16string> SampleTypes::KeysNotInAll(const std::vector<Value>& maps) {
  std::vector<std::u16string> keys;
  for (const Value& map : maps)
    for (const Value& key : map.As<MapObject>()->Keys())
      if (!Contains(keys, key.TextView())) keys.emplace_back(key.TextView());
  std::vector<std::u16string> result;
  for (const std::u16string& key : keys) {
    for (const Value& map : maps) {
      Value item;
      if (!map.As<MapObject>()->TryGet(key, item) || item.IsNull()) {
        result.push_back(key);
        break;
      }
    }
  }
  return result;
}

}  // namespace Wendril::Core
