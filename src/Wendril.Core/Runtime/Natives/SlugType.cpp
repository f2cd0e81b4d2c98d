#include "Wendril.Core/Runtime/Natives/SlugType.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

Value Words(const Value& self) {
  auto* native = dynamic_cast<NativeText*>(self.Object());
  const Value* words = native ? native->Part(u"words") : nullptr;
  if (!words) return Value();
  // A new list each time, so a script that changes it changes no value.
  std::vector<Value> copy;
  for (std::size_t i = 0, n = Values::ListCount(*words); i < n; ++i) {
    copy.push_back(Values::ListAt(*words, i));
  }
  return Value::Object(ListObject::Make(std::move(copy)));
}

Value SlugifyCommand(CallContext& context) {
  const Value* text = context.Argument(0, u"text");
  Value slug;
  std::optional<std::u16string> problem;
  NativeTypeRegistry::Get(u"slug")->Parse(SlugType::Slugify(text ? Values::ToStr(*text) : u""),
                                          slug, problem);
  return slug;
}

}  // namespace

void SlugType::DeclareCommands(PackageBuilder& builder) const {
  // Turns text into a slug: 'Hello, World!' gives hello-world. Accents are dropped.
  // A missing text slugs to the empty text.
  builder.CommandWith(
      u"slugify", &SlugifyCommand, u"text: string",
      {.Overload = {}, .Help = {}, .Result = {}, .KeepsWords = false, .TakesMissing = true});
}

std::u16string SlugType::Slugify(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed;
  const icu::UnicodeString source(false, text.data(), static_cast<int32_t>(text.size()));
  if (U_SUCCESS(status)) nfd->normalize(source, decomposed, status);
  if (U_FAILURE(status)) decomposed = source;
  std::u16string slug;
  const char16_t* units = decomposed.getBuffer();
  const int32_t length = decomposed.length();
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(units, i, length, c);
    if (u_charType(c) == U_NON_SPACING_MARK) continue;
    c = u_tolower(c);
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
      slug.push_back(static_cast<char16_t>(c));
    } else if (!slug.empty() && slug.back() != u'-') {
      slug.push_back(u'-');
    }
  }
  if (!slug.empty() && slug.back() == u'-') slug.pop_back();
  return slug.empty() ? u"post" : slug;
}

bool SlugType::Parse(std::u16string_view text, Value& result,
                     std::optional<std::u16string>& problem) const {
  text = StripSpace(text);
  if (text.empty()) {
    problem = u"it is empty";
    return false;
  }
  for (char16_t c : text) {
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')) {
      problem = u"use lowercase letters, digits and - (such as " + Slugify(text) + u")";
      return false;
    }
  }
  if (text.front() == u'-' || text.back() == u'-') {
    problem = u"it can't start or end with -";
    return false;
  }
  if (text.find(u"--") != std::u16string_view::npos) {
    problem = u"it can't have two dashes in a row";
    return false;
  }
  std::vector<Value> words;
  std::size_t start = 0;
  for (std::size_t dash; (dash = text.find(u'-', start)) != std::u16string_view::npos;
       start = dash + 1) {
    words.push_back(Value::Text(text.substr(start, dash - start)));
  }
  words.push_back(Value::Text(text.substr(start)));
  result = NativeText::Make(u"slug", std::u16string(text),
                            {{u"words", Value::Object(ListObject::Make(std::move(words)))}});
  return true;
}

void SlugType::DeclareMembers(NativeMembers& members) const {
  members.Field(u"words", u"list", u"The words: ['my', 'first', 'post'].", &Words)
      .Examples(u"slug.words",
                u"<let name=\"x\" type=\"slug\" value=\"'my-first-post'\" />\n"
                u"<echo>{ $x.words }</echo>");
}

}  // namespace Wendril::Core
