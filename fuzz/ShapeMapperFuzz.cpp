// Maps arbitrary JSON onto a few declared types (records with nested types,
// lists, unions, enums, refined types, from paths): the mapper must never
// crash, and every refusal must be one Shape error whose problems are data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Shapes/DerivedFields.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Shapes/TypeScope.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"

using namespace Wendril;
using namespace Wendril::Core;

namespace {

// Larger inputs only repeat what smaller ones reach, more slowly.
constexpr size_t kMaxInput = 16 * 1024;

// A stand-alone module with no path, text or document, and "." as its directory. It lets the
// declarations and conversions below run with a module to ask, though no script file lies behind
// them.
class FuzzModule final : public ITypeModule {
 public:
  std::optional<std::u16string> Path() const override { return std::nullopt; }
  std::u16string Directory() const override { return u"."; }
  std::optional<std::u16string> Text() const override { return std::nullopt; }
  const Syntax::MarkupDocument* Document() const override { return nullptr; }
};

// The declared types that the inputs are mapped onto. The constructor parses the declarations and
// runs each one against its own scope and module. Both are members, as is the parsed document, so
// the pointers handed to the runs and later to Convert stay valid as long as this object lives.
struct Types {
  Types() {
    DerivedFields::Install();
    // Repo refuses extra fields and Node keeps them, so both settings are reached. Repo also reads
    // one field through a nested path and one through a list index, and Node names itself in its
    // children.
    auto source =
        std::make_shared<Syntax::SourceText>(std::u16string(uR"x(
<type name="Tag" fields="label: string(min: 1, max: 20), weight?: number" />
<type name="Repo" extra="error">
  <field name="name" type="string" />
  <field name="stars" type="int" from="stats.stars" />
  <field name="tags" type="Tag[]" />
  <field name="state" type="draft|live" />
  <field name="id" type="int|string" />
  <field name="first" type="string?" from="items[0].name" />
</type>
<type name="Node" fields="name: string, children?: Node[]" extra="keep" />
)x"));
    document = Syntax::MarkupParser::Parse(source, Syntax::DocumentKind::Script);
    for (const auto& node : document.Nodes) {
      const Syntax::MarkupElement* element = Syntax::AsElement(node.get());
      // Nodes that are not type elements are passed over. The name is dereferenced below without a
      // test, so every type element in the text above needs one.
      if (!element || element->Name != u"type") continue;
      DeclarationRun run(element, &scope, &module, nullptr, false);
      scope.Declare(*element->GetAttributeValue(u"name"), Shapes::Declare(run));
    }
  }
  Syntax::MarkupDocument document;
  TypeScope scope{nullptr};
  FuzzModule module;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first call and kept for the whole process, so later inputs pay only for parsing
  // and mapping.
  static Types* types = new Types();
  if (size > kMaxInput) return 0;
  Value value;
  try {
    value = Values::ParseJsonUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const WendrilException&) {
    return 0;
  }
  // The try stands inside the loop, so a value refused as one type is still tried against the
  // others.
  for (std::u16string_view type : {u"Repo", u"Node[]", u"Tag?", u"(int|Tag)[]", u"set(of: int)"}) {
    try {
      Shapes::Convert(nullptr, value, type, u"The data", &types->scope, &types->module);
    } catch (const WendrilException& e) {
      // A Type error is accepted as well as a Shape error, but only a Shape error has to carry its
      // problems as a list.
      if (e.Type() != u"Shape" && e.Type() != u"Type") std::abort();
      if (e.Type() == u"Shape" && !e.Fields().Get(u"problems").IsList()) std::abort();
    }
  }
  return 0;
}
