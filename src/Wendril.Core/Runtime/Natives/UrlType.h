// The URL type: an absolute http, https, ftp, ws or wss address, stored as
// written except for its lower-cased scheme and host, with its parts (host in
// ASCII form, port, resolved path, decoded query map, fragment, origin) and
// the members that rebuild it with parts changed.
#pragma once

#include <array>

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class MapObject;

class UrlType final : public NativeType {
 public:
  std::u16string Name() const override { return u"url"; }
  std::u16string Description() const override {
    return u"An absolute http, https, ftp, ws or wss URL. The scheme and host are lowercased.";
  }
  std::u16string Example() const override { return u"https://example.com/docs?page=2"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  bool HasLiteralForm() const override { return true; }
  std::vector<std::u16string> Options() const override { return {u"schemes", u"hosts"}; }
  std::vector<std::u16string> OptionProblems(const Value& value,
                                             const MapObject& options) const override;
  std::optional<std::u16string> JsonFormat() const override { return u"uri"; }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"https://", u"http://localhost"};
  }
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"split");
    methods.emplace_back(u"replace");
    return methods;
  }

  // The value, or the Value error "'<text>' isn't a url: <problem>.".
  static Value Make(std::u16string_view text);
  // Base (scheme, "://" and authority), path, query (with "?") and fragment (with "#").
  static std::array<std::u16string, 4> Pieces(std::u16string_view text);
  // "?k=v&..." of a map's entries (values empty are written without "="), or empty.
  static std::u16string QueryText(const MapObject& query);
  static std::vector<std::u16string> Texts(const Value& option);
  // The url with a new path, query entries set or removed, or a new fragment;
  // a null argument leaves its piece alone.
  static Value With(const Value& url, const Value* path, const Value* query, const Value* fragment);
  static Value Without(const Value& url, const Value* query, const Value* fragment);
  // Where a link to `reference` leads from the url (RFC 3986 section 5).
  static Value Join(const Value& url, std::u16string_view reference);
  // The named part of a url value ("scheme", "host", "port", ...), or null.
  static Value Part(const Value& url, std::u16string_view name);
};

}  // namespace Wendril::Core
