// The members of ip, cidr, domain, url, email and handle values: thin readers
// of the parts their types keep, and the url rebuilding calls.
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/CidrType.h"
#include "Wendril.Core/Runtime/Natives/DomainType.h"
#include "Wendril.Core/Runtime/Natives/EmailType.h"
#include "Wendril.Core/Runtime/Natives/IpType.h"
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Natives/UrlType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

// Reads one part by the name its type stored it under. The cast is a checked one made after
// unwrapping, so an object that is not a NativeText gives a default Value, and so does a name the
// text has no part for. Callers can't tell the two cases apart.
Value PartOf(const Value& self, std::u16string_view name) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(self).Object());
  const Value* part = text ? text->Part(name) : nullptr;
  return part ? *part : Value();
}

// An argument of the named type: used directly, or read from its text.
Value ArgumentAs(CallContext& context, std::u16string_view type_name,
                 std::u16string_view parameter) {
  const Value* given = context.Argument(0, parameter);
  // A missing argument would go on from here as the text of a default Value; the members that use
  // this helper are declared with RefusesMissing.
  Value value = given ? Values::Unwrap(*given) : Value();
  const NativeType* type = NativeTypeRegistry::Get(type_name);
  if (NativeTypeRegistry::Of(value) == type) return value;
  // Make is told which type to read the text as, so this one call serves both the ip and the cidr
  // arguments.
  return CidrType::Make(*type, Values::ToStr(value));
}

namespace M {

Value Version(const Value& self) { return PartOf(self, u"version"); }
Value IsPrivate(const Value& self) {
  return Value::Boolean(IpType::IsPrivate(IpType::Address(self)));
}
Value IsLoopback(const Value& self) {
  return Value::Boolean(IpType::IsLoopback(IpType::Address(self)));
}
// Here the block is the argument and the address is self. Contains below asks the same question
// with the roles swapped, and both end in CidrType::Contains, so `ip->in(block)` and
// `block->contains(ip)` give the same answer.
Value IpIn(const Value& self, CallContext& context) {
  return Value::Boolean(
      CidrType::Contains(ArgumentAs(context, u"cidr", u"block"), IpType::Address(self)));
}

Value Contains(const Value& self, CallContext& context) {
  return Value::Boolean(
      CidrType::Contains(self, IpType::Address(ArgumentAs(context, u"ip", u"address"))));
}
// The bare address is wrapped as an ip value again, so a script can go on to its members, as in
// `$x.network.version`.
Value Network(const Value& self) { return IpType::Of(CidrType::Network(self)); }
Value Last(const Value& self) { return IpType::Of(CidrType::Last(self)); }
Value Prefix(const Value& self) { return PartOf(self, u"prefix"); }
Value Size(const Value& self) { return Value::Number(CidrType::Size(self)); }

Value Tld(const Value& self) { return PartOf(self, u"tld"); }
// Builds a new list on each read, so adding to or removing from the list a script receives leaves
// the domain's own part as it was. The stored order is kept: shop.example.co.uk gives shop,
// example, co, uk.
Value Labels(const Value& self) {
  Value labels = PartOf(self, u"labels");
  std::vector<Value> items;
  for (std::size_t i = 0; i < Values::ListCount(labels); ++i) {
    items.push_back(Values::ListAt(labels, i));
  }
  return Value::Object(MakeRef<ListObject>(std::move(items)));
}
// The other domain is handed over as it was given, without ArgumentAs, so reading a plain string
// as a domain is left to DomainType.
Value IsSubdomainOf(const Value& self, CallContext& context) {
  const Value* other = context.Argument(0, u"other");
  return Value::Boolean(DomainType::IsSubdomainOf(self, other ? *other : Value()));
}
// The context goes unused, but the functions given to Method take one, while those given to Field
// take just the value.
Value Ascii(const Value& self, CallContext&) { return PartOf(self, u"ascii"); }

// The url readers go through UrlType::Part, not PartOf, so deriving a part, such as the usual port
// when none is written, stays in UrlType.
Value Scheme(const Value& self) { return UrlType::Part(self, u"scheme"); }
Value Host(const Value& self) { return UrlType::Part(self, u"host"); }
Value Port(const Value& self) { return UrlType::Part(self, u"port"); }
Value Path(const Value& self) { return UrlType::Part(self, u"path"); }
Value Query(const Value& self) { return UrlType::Part(self, u"query"); }
Value Fragment(const Value& self) { return UrlType::Part(self, u"fragment"); }
Value Origin(const Value& self) { return UrlType::Part(self, u"origin"); }
// An omitted argument is passed on as a null pointer, not as an empty value. That keeps "leave the
// fragment alone" apart from `fragment: ''`, which removes it. The positions 0, 1 and 2 must
// follow the parameter order declared for `with`.
Value With(const Value& self, CallContext& context) {
  return UrlType::With(self, context.Argument(0, u"path"), context.Argument(1, u"query"),
                       context.Argument(2, u"fragment"));
}
// The query argument may be a bool or a list of names, so it is passed on unread and
// UrlType::Without tells the two forms apart.
Value Without(const Value& self, CallContext& context) {
  return UrlType::Without(self, context.Argument(0, u"query"), context.Argument(1, u"fragment"));
}
Value Join(const Value& self, CallContext& context) {
  const Value* path = context.Argument(0, u"path");
  return UrlType::Join(self, path ? Values::ToStr(*path) : u"");
}

// An email keeps its two halves as fields of EmailAddress, so they are read directly, not by part
// name. A value holding another object gives a default Value.
Value Local(const Value& self) {
  auto* email = dynamic_cast<const EmailAddress*>(Values::Unwrap(self).Object());
  return email ? Value::Text(email->Local) : Value();
}
// No case is changed here: the lower case promised in the member's description has to be in the
// field already.
Value Domain(const Value& self) {
  auto* email = dynamic_cast<const EmailAddress*>(Values::Unwrap(self).Object());
  return email ? Value::Text(email->Domain) : Value();
}
// Name is returned as stored, so it must be kept without the @ for the member to match its
// description.
Value HandleText(const Value& self) {
  auto* handle = dynamic_cast<const HandleName*>(Values::Unwrap(self).Object());
  return handle ? Value::Text(handle->Name) : Value();
}

}  // namespace M

// Opening lines for the samples below. Each ends with a line break, so the echo lands on a line of
// its own, and each names its variable x, which the expressions rely on. Changing a value changes
// what its samples print.
constexpr char16_t kIpLet[] = u"<let name=\"x\" type=\"ip\" value=\"'192.168.0.12'\" />\n";
constexpr char16_t kCidrLet[] = u"<let name=\"x\" type=\"cidr\" value=\"'10.0.0.0/8'\" />\n";
constexpr char16_t kDomainLet[] =
    u"<let name=\"x\" type=\"domain\" value=\"'shop.example.co.uk'\" />\n";
// This url has a port, path, query and fragment, so each url member has something to show.
constexpr char16_t kUrlLet[] =
    u"<let name=\"x\" type=\"url\" value=\"'https://example.com:8443/docs?page=2#intro'\" />\n";

// Joins a declaration and one expression into a complete sample script. The result is a new
// string, so the views passed in need to live just for the call.
std::u16string Echo(std::u16string_view let, std::u16string_view expression) {
  return std::u16string(let) + u"<echo>{ " + std::u16string(expression) + u" }</echo>";
}

}  // namespace

void IpType::DeclareMembers(NativeMembers& members) const {
  members.Field(u"version", u"number", u"4 or 6.", &M::Version)
      .Examples(u"ip.version", Echo(kIpLet, u"$x.version"))
      .Method(u"in", u"block: cidr",
              u"True when the address is in the block, such as '10.0.0.0/8'.", u"bool", &M::IpIn)
      .RefusesMissing()
      .Examples(u"ip->in", Echo(kIpLet, u"$x->in('192.168.0.0/16')"))
      .Field(u"is_private", u"bool",
             u"True for addresses that only work inside a network: 10.x, 172.16-31.x, 192.168.x, "
             u"fc00::/7, and loopback and link-local ones.",
             &M::IsPrivate)
      .Examples(u"ip.is_private", Echo(kIpLet, u"$x.is_private"))
      .Field(u"is_loopback", u"bool", u"True for 127.x.x.x and ::1.", &M::IsLoopback)
      .Examples(u"ip.is_loopback", Echo(kIpLet, u"$x.is_loopback"));
}

void CidrType::DeclareMembers(NativeMembers& members) const {
  members
      .Method(u"contains", u"address: ip", u"True when the address is in the block.", u"bool",
              &M::Contains)
      .RefusesMissing()
      .Examples(u"cidr->contains", Echo(kCidrLet, u"$x->contains('10.20.30.40')"))
      .Field(u"network", u"ip", u"The first address of the block.", &M::Network)
      .Examples(u"cidr.network", Echo(kCidrLet, u"$x.network"))
      .Field(u"last", u"ip", u"The last address of the block: 10.255.255.255 for 10.0.0.0/8.",
             &M::Last)
      .Examples(u"cidr.last", Echo(kCidrLet, u"$x.last"))
      .Field(u"prefix", u"number", u"The prefix length: 8 for 10.0.0.0/8.", &M::Prefix)
      .Examples(u"cidr.prefix", Echo(kCidrLet, u"$x.prefix"))
      .Field(u"size", u"number", u"How many addresses the block holds: 256 for a /24.", &M::Size)
      .Examples(u"cidr.size", Echo(kCidrLet, u"$x.size"));
}

// The `ascii` sample declares its own domain because kDomainLet is plain ASCII and would show no
// difference; Bücher.de shows the readable form beside the xn-- one.
void DomainType::DeclareMembers(NativeMembers& members) const {
  members.Field(u"tld", u"string", u"The last part: com, or uk for example.co.uk.", &M::Tld)
      .Examples(u"domain.tld", Echo(kDomainLet, u"$x.tld"))
      .Field(u"labels", u"list", u"Its parts: ['api', 'example', 'com'].", &M::Labels)
      .Examples(u"domain.labels", Echo(kDomainLet, u"$x.labels"))
      .Method(u"is_subdomain_of", u"other: string",
              u"True when it is the other domain or under it: api.example.com is under "
              u"example.com.",
              u"bool", &M::IsSubdomainOf)
      .RefusesMissing()
      .Examples(u"domain->is_subdomain_of",
                Echo(kDomainLet, u"$x->is_subdomain_of('example.co.uk')"))
      .Method(u"ascii", u"",
              u"The form DNS uses, with international labels as xn--: xn--bcher-kva.de for "
              u"bücher.de.",
              u"string", &M::Ascii)
      .Examples(u"domain->ascii",
                u"<let name=\"x\" type=\"domain\" value=\"'Bücher.de'\" />\n"
                u"<echo>{ $x } { $x->ascii() }</echo>");
}

// The parameter lists of `with` and `without` must keep the order of the positions their functions
// read. Their parameters are optional, so neither has RefusesMissing, unlike `join`. In the `with`
// sample, page goes from 2 to 3, the path becomes /blog/ and the fragment top. The `without`
// sample is put together by hand because Echo takes a single expression.
void UrlType::DeclareMembers(NativeMembers& members) const {
  members.Field(u"scheme", u"string", u"The scheme, in lower case: https.", &M::Scheme)
      .Examples(u"url.scheme", Echo(kUrlLet, u"$x.scheme"))
      .Field(u"host", u"string", u"The host name, in lower case: example.com.", &M::Host)
      .Examples(u"url.host", Echo(kUrlLet, u"$x.host"))
      .Field(u"port", u"number",
             u"The port: the one written, or the scheme's usual one (443 for https).", &M::Port)
      .Examples(u"url.port", Echo(kUrlLet, u"$x.port"))
      .Field(u"path", u"string", u"The path, starting with /: /docs/start.", &M::Path)
      .Examples(u"url.path", Echo(kUrlLet, u"$x.path"))
      .Field(u"query", u"map",
             u"The query string as a map: ?page=2&q=cats gives { page: '2', q: 'cats' }.",
             &M::Query)
      .Examples(u"url.query", Echo(kUrlLet, u"$x.query"))
      .Field(u"fragment", u"string", u"The part after #, without it.", &M::Fragment)
      .Examples(u"url.fragment", Echo(kUrlLet, u"$x.fragment"))
      .Field(u"origin", u"string", u"The scheme, host and any port written: https://example.com.",
             &M::Origin)
      .Examples(u"url.origin", Echo(kUrlLet, u"$x.origin"))
      .Method(u"with", u"path?: string, query?: map, fragment?: string",
              u"The url with parts changed: a new path, query values added or replaced (null "
              u"removes one), or a new fragment (empty removes it). ->with(path: '/docs', query: "
              u"{ page: 3 }).",
              u"url", &M::With)
      .Examples(u"url->with",
                Echo(kUrlLet, u"$x->with(path: '/blog/', query: { page: 3 }, fragment: 'top')"))
      .Method(u"without", u"query?: bool|string[], fragment?: bool",
              u"The url without parts: the whole query or fragment (->without(query, fragment)), "
              u"or only some query values (->without(query: ['page'])).",
              u"url", &M::Without)
      .Examples(u"url->without",
                std::u16string(kUrlLet) +
                    u"<echo>{ $x->without(query, fragment) } { $x->without(query: ['page']) "
                    u"}</echo>")
      .Method(u"join", u"path: string",
              u"The url a link to path leads to from here: ../img/a.png or /about.", u"url",
              &M::Join)
      .RefusesMissing()
      .Examples(u"url->join", Echo(kUrlLet, u"$x->join('../blog/')"));
}

void EmailType::DeclareMembers(NativeMembers& members) const {
  // A local array is enough, since Echo copies it into the string it returns. The mixed case is
  // deliberate: local stays Ada.Lovelace while domain becomes example.com.
  constexpr char16_t let[] =
      u"<let name=\"who\" type=\"email\" value=\"'Ada.Lovelace@Example.COM'\" />\n";
  members.Field(u"local", u"string", u"The part before the @, as it was written.", &M::Local)
      .Examples(u"email.local", Echo(let, u"$who.local"))
      .Field(u"domain", u"string", u"The part after the @, in lower case.", &M::Domain)
      .Examples(u"email.domain", Echo(let, u"$who.domain"));
}

// The sample handle @Ada_L gives Ada_L, with its capitals kept.
void HandleType::DeclareMembers(NativeMembers& members) const {
  members.Field(u"name", u"string", u"The handle without its @.", &M::HandleText)
      .Examples(
          u"handle.name",
          u"<let name=\"who\" type=\"handle\" value=\"'@Ada_L'\" />\n<echo>{ $who.name }</echo>");
}

}  // namespace Wendril::Core
