// The e-mail address and handle types. Their values are objects of their own
// (`EmailAddress`, `HandleName`) rather than `NativeText`s: an address keeps
// its local part as written and lower-cases its domain; a handle is "@" and a
// lower-cased name.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

// An immutable address value. The constructor checks and normalizes nothing; TryParse does both.
// Code that builds one directly must pass a valid local part and a lower-cased domain, or equal
// addresses will compare as different, since equality and hash work on the joined text.
class EmailAddress final : public HeapObject, public ISemanticText {
 public:
  EmailAddress(std::u16string local, std::u16string domain)
      : HeapObject(ValueKind::Object), Local(std::move(local)), Domain(std::move(domain)) {}

  // The address of a text, or none with the problem.
  static Value TryParse(std::u16string_view text, std::optional<std::u16string>& problem);
  // The first problem of a trimmed text, or none.
  static std::optional<std::u16string> Problem(std::u16string_view text);
  // Takes just the part after the @ and doesn't trim it. Problem calls it last, once the local
  // part has passed, so a fault before the @ is reported ahead of one in the domain.
  static std::optional<std::u16string> DomainProblem(std::u16string_view domain);

  const std::u16string Local;
  // Keeps non-ASCII letters as they are; the ASCII form made in DomainProblem is used for checking
  // and then dropped.
  const std::u16string Domain;

  std::u16string TypeName() const override { return u"email"; }
  // The value answers no member or method by name itself; the type declares its members through
  // DeclareMembers.
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return Text(); }
  // Joined afresh on each call from the two parts. ToText, OwnText, equality and hash all go
  // through it, so a change here changes them together.
  std::u16string Text() const override { return Local + u"@" + Domain; }
  IWObject* AsWObject() noexcept override { return this; }
  ISemanticText* AsSemanticText() noexcept override { return this; }
  std::u16string OwnText() const override { return Text(); }
  bool OwnEquals(const HeapObject& other) const override;
  std::size_t OwnHash() const override;
  std::u16string_view ClassName() const override { return u"email"; }
};

// An immutable handle value. As with EmailAddress, the constructor trusts its argument: the name
// must come without the @ and already lower-cased, as TryParse passes it. With the @ left in,
// Text() would give two.
class HandleName final : public HeapObject, public ISemanticText {
 public:
  explicit HandleName(std::u16string name) : HeapObject(ValueKind::Object), Name(std::move(name)) {}

  // Counts the name without its @, so a whole handle may have 31 characters. Problem's message
  // spells the number out, so change both together.
  static constexpr std::size_t kMaxLength = 30;
  static Value TryParse(std::u16string_view text, std::optional<std::u16string>& problem);
  static std::optional<std::u16string> Problem(std::u16string_view text);

  // Equality and hash use this alone, which is enough because the @ is the same for every handle.
  const std::u16string Name;

  std::u16string TypeName() const override { return u"handle"; }
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return Text(); }
  std::u16string Text() const override { return u"@" + Name; }
  IWObject* AsWObject() noexcept override { return this; }
  ISemanticText* AsSemanticText() noexcept override { return this; }
  std::u16string OwnText() const override { return Text(); }
  bool OwnEquals(const HeapObject& other) const override;
  std::size_t OwnHash() const override;
  std::u16string_view ClassName() const override { return u"handle"; }
};

// Describes the email type and holds no state of its own. Parsing is handed to EmailAddress, so a
// change to what counts as an address belongs there.
class EmailType final : public NativeType {
 public:
  std::u16string Name() const override { return u"email"; }
  std::u16string Description() const override {
    return u"An email address such as ada@example.com. Spaces are trimmed and the domain is "
           u"lowercased.";
  }
  std::u16string Example() const override { return u"ada@example.com"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  std::vector<std::u16string> Options() const override { return {u"domains"}; }
  bool IgnoresCase() const override { return true; }
  bool HasLiteralForm() const override { return true; }
  std::optional<std::u16string> Article() const override { return u"an"; }
  std::optional<std::u16string> JsonFormat() const override { return u"email"; }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  // Extends the default list with four more names, so a method added to the defaults reaches
  // emails too.
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    for (const char16_t* m : {u"lower", u"upper", u"split", u"replace"}) methods.emplace_back(m);
    return methods;
  }
};

// The handle counterpart of EmailType, with parsing handed to HandleName in the same way.
class HandleType final : public NativeType {
 public:
  std::u16string Name() const override { return u"handle"; }
  std::u16string Description() const override {
    return u"@ followed by letters, digits, _, . or -: a username such as @ada. Lowercased.";
  }
  std::u16string Example() const override { return u"@ada"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  RawTextForm RawText() const override { return RawTextForm::Handle; }
  bool IgnoresCase() const override { return true; }
  bool HasLiteralForm() const override { return true; }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  // Gives the full list instead of extending the defaults, so a method added there doesn't reach
  // handles until it is named here. There is no lower, which would change nothing on a name
  // already lower-cased.
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    return std::vector<std::u16string>{
        u"contains", u"starts_with", u"ends_with", u"count",  u"upper",      u"slice",
        u"matches",  u"truncate",    u"pad",       u"escape", u"url_encode", u"markdown_escape"};
  }
};

}  // namespace Wendril::Core
