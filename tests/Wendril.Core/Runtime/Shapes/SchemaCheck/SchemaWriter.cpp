// Writes the JSON Schema documents of a few declared types into a folder,
// each with a sample that must pass (NAME.good.json) and one that must fail
// (NAME.bad.json), for the validator that check.js runs.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Shapes/TypeScope.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

using namespace Wendril;
using namespace Wendril::Core;

namespace {

// The least a declaration needs to know about its module. The types come from text in memory, so
// there is no path, text or document to report, only a directory.
class WriterModule final : public ITypeModule {
 public:
  std::optional<std::u16string> Path() const override { return std::nullopt; }
  std::u16string Directory() const override { return u"."; }
  std::optional<std::u16string> Text() const override { return std::nullopt; }
  const Syntax::MarkupDocument* Document() const override { return nullptr; }
};

// Chosen to cover references as well as rules: Node refers to itself, while Person and Pal refer
// to each other, with Person naming Pal before Pal is declared. Tag, Pal and Age are checked
// through the types that use them.
constexpr const char16_t* kTypes =
    uR"xml(
<type name="Tag" fields="label: string(min: 1, max: 20)" />
<type name="Repo" description="A repository" extra="error">
  <field name="name" type="string(min: 3, max: 40)" description="Its name" />
  <field name="stars" type="int" />
  <field name="watchers" type="number?" />
  <field name="tags" type="Tag[]" />
  <field name="homepage" type="Url?" />
  <field name="secret" type="string?" private="yes" />
</type>
<type name="Node" fields="name: string, children: Node[]" />
<type name="Person" fields="name: string, friend: Pal?" extra="keep" />
<type name="Pal" fields="nick: string, back: Person?" />
<type name="Age" with="int" min="0" max="150" />
<type name="Profile" fields="age: Age, born: date?, nicknames: string[](min: 1)" />
)xml";

// Both samples are written as they stand. The bad ones fail through 1.5 for an int, an empty label
// and an unknown key in Repo, a missing name in a child Node, a missing nick in Person, and an age
// over 150 and an empty list in Profile.
struct Sample {
  // Must name a type declared in kTypes. It also becomes the first part of the three file names.
  const char* Type;
  const char* Good;
  const char* Bad;
} kSamples[] = {
    {"Repo",
     R"({"name": "wendril", "stars": 12, "tags": [{"label": "lang"}], "homepage": "https://example.com"})",
     R"({"name": "wendril", "stars": 1.5, "tags": [{"label": ""}], "extra": 1})"},
    {"Node", R"({"name": "root", "children": [{"name": "leaf", "children": []}]})",
     R"({"name": "root", "children": [{"children": []}]})"},
    {"Person", R"({"name": "a", "friend": {"nick": "b", "back": {"name": "c"}}, "more": true})",
     R"({"name": "a", "friend": {"back": {"name": "c"}}})"},
    {"Profile", R"({"age": 30, "born": "2000-01-01T00:00:00Z", "nicknames": ["x"]})",
     R"({"age": 200, "nicknames": []})"},
};

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text << "\n";
}

}  // namespace

// Exits with 2 when the folder argument is missing or there are too many, 1 when a declaration or
// schema raises an error, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ShapesSchemaWriter FOLDER\n";
    return 2;
  }
  std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder);
  auto source = std::make_shared<Syntax::SourceText>(std::u16string(kTypes));
  Syntax::MarkupDocument document =
      Syntax::MarkupParser::Parse(source, Syntax::DocumentKind::Script);
  TypeScope scope(nullptr);
  WriterModule module;
  try {
    // All types are declared before any schema is made, because a schema follows references such
    // as the one from Person to Pal.
    for (const auto& node : document.Nodes) {
      const Syntax::MarkupElement* element = Syntax::AsElement(node.get());
      // Nodes that aren't type elements, such as text between them, are skipped.
      if (!element || element->Name != u"type") continue;
      DeclarationRun run(element, &scope, &module, nullptr, false);
      // The name attribute is read without a check, so every type in kTypes needs one.
      scope.Declare(*element->GetAttributeValue(u"name"), Shapes::Declare(run));
    }
    for (const Sample& sample : kSamples) {
      Value type;
      scope.TryGet(Syntax::Utf8::Decode(sample.Type), type);
      Value schema = Value::Object(Shapes::Schema(*AsRecordType(type)));
      std::string name = sample.Type;
      // The schema is written indented, for reading by eye.
      Write(folder / (name + ".schema.json"), Syntax::Utf8::Encode(Values::ToJson(schema, true)));
      Write(folder / (name + ".good.json"), sample.Good);
      Write(folder / (name + ".bad.json"), sample.Bad);
    }
  } catch (const WendrilException& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
