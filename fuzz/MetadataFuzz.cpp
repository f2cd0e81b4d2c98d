// Metadata readers of script text fuzz target: name lists, groups, empty
// slots, enum values, word unions and field-name types give entries whose
// offsets lie in the text and point at what they name; code-form argument
// rewrites keep an offset per character; parameter-list text parses into a
// signature whose label and binding plans never fail.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Metadata/AttributeKind.h"
#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/EnumValues.h"
#include "Wendril.Syntax/Metadata/FieldNameType.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Metadata/WordUnion.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril::Syntax;

// Inputs beyond this add no new paths, only time.
constexpr size_t kMaxInput = 4 * 1024;

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "MetadataFuzz: %s failed at line %d\n", what, line);
  std::abort();
}

#define Require(ok) ((ok) ? (void)0 : Fail(#ok, __LINE__))

void RequireEntries(const std::vector<NameEntry>& entries, std::u16string_view text) {
  for (const NameEntry& e : entries) {
    Require(!e.Name.empty());
    Require(e.Offset >= 0 && static_cast<size_t>(e.Offset) < text.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::u16string text =
      Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size));

  RequireEntries(NameList::Split(text, false), text);
  RequireEntries(NameList::Split(text, true), text);
  for (const std::vector<NameEntry>& group : NameList::Groups(text)) {
    Require(!group.empty());
    RequireEntries(group, text);
  }
  for (int32_t comma : NameList::EmptySlots(text))
    Require(comma >= 0 && static_cast<size_t>(comma) < text.size() && text[comma] == u',');
  const std::u16string lines = EnumValues::OnePerLine(text);
  Require(lines.size() == text.size());
  for (const EnumValues::Written& w : EnumValues::Check(text))
    Require(w.Start >= 0 && static_cast<size_t>(w.Start) < lines.size());
  (void)EnumValues::Problem(u"E", text);
  if (auto words = WordUnion::Words(text)) Require(words->size() >= 2);
  (void)WordUnion::ListWords(text);
  (void)FieldNameType::Parse(text);

  const DecodedText value = DecodedText::Plain(text, 3);
  for (AttributeKind kind :
       {AttributeKind::Expression, AttributeKind::Statements, AttributeKind::Bool,
        AttributeKind::TemplateText, AttributeKind::Expressions, AttributeKind::String}) {
    for (bool quoted : {false, true}) {
      CodeArgumentValue out = quoted ? CodeArguments::Quoted(u"x", value, kind)
                                     : CodeArguments::Bare(value, kind, nullptr);
      Require(out.Value.Offsets().size() == out.Value.Value().size() + 1);
    }
  }
  (void)CodeArguments::FunctionNames(text, true);

  const Signature signature = Signature::Parse(text);
  (void)signature.Label();
  Require(signature.MinArgs() <= signature.MaxArgs());
  // The first bytes choose the written arguments of a call.
  std::vector<ArgumentShape> shapes;
  for (size_t i = 0; i < size && i < 8; ++i) {
    ArgumentShape s;
    s.Form = static_cast<ArgumentForm>(data[i] % 5);
    s.Negated = data[i] & 0x10;
    s.AfterNamed = data[i] & 0x20;
    if (s.Form == ArgumentForm::Bare || (data[i] & 0x40))
      s.Word = i < text.size() ? text.substr(i, 3) : u"w";
    s.Name = signature.Parameters.empty()
                 ? u"n"
                 : signature.Parameters[i % signature.Parameters.size()].Name;
    shapes.push_back(std::move(s));
  }
  BindingPlan plan = BindingPlan::Make(signature.BindingSlots(), shapes);
  Require(plan.Bindings().size() == shapes.size());
  for (const ArgumentBinding& b : plan.Bindings())
    Require(b.Slot >= -1 && b.Slot < static_cast<int32_t>(signature.Parameters.size()));
  return 0;
}
