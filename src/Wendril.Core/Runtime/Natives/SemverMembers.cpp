// The members of semver values (numbers, comparison, ranges, bumps) and of
// lists of them (the release filters and latest).
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Natives/SemverType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

// Reads one named part that SemverType::Read stored with the version. The cast is checked, so a
// value that isn't a native text gives null instead of failing, as does an unknown part name.
Value PartOf(const Value& self, std::u16string_view name) {
  auto* native = dynamic_cast<NativeText*>(Values::Unwrap(self).Object());
  const Value* part = native ? native->Part(name) : nullptr;
  return part ? *part : Value();
}

// The names passed here and below must match the keys that SemverType::Read puts in the parts map;
// a misspelt one would quietly give null.
Value Major(const Value& self) { return PartOf(self, u"major"); }
Value Minor(const Value& self) { return PartOf(self, u"minor"); }
Value Patch(const Value& self) { return PartOf(self, u"patch"); }
Value Prerelease(const Value& self) { return PartOf(self, u"prerelease"); }

// A missing argument reads as empty text, which leaves it to the called SemverType method to
// accept or refuse it.
std::u16string TextArgument(CallContext& context, std::size_t index, std::u16string_view name) {
  const Value* argument = context.Argument(index, name);
  return argument ? Values::ToStr(*argument) : std::u16string();
}

// Accepts a semver value or anything whose text reads as one, so both $x->compare($y) and
// $x->compare('1.4.2') work.
Value CompareMethod(const Value& self, CallContext& context) {
  const Value* other = context.Argument(0, u"other");
  Value version;
  if (other && NativeTypeRegistry::TypeOf(*other) == u"semver") {
    version = Values::Unwrap(*other);
  } else {
    // Throws when the text isn't a version. A missing argument arrives as empty text and is
    // refused the same way.
    version = SemverType::Require(other ? Values::ToStr(*other) : u"");
  }
  return Value::Number(SemverType::Compare(self, version));
}

// A malformed range is an error, not a false result, so a mistyped range can't pass for a version
// that is out of range.
Value SatisfiesMethod(const Value& self, CallContext& context) {
  std::optional<std::u16string> problem;
  const bool in = SemverType::Satisfies(self, TextArgument(context, 0, u"range"), problem);
  // Must come before the result is used, since Satisfies also returns false when it reports a
  // problem. Problems are written without a full stop, which is added here.
  if (problem) throw WendrilException(*problem + u".", u"Value");
  return Value::Boolean(in);
}

// Bump itself refuses any part but major, minor or patch, so a missing argument ends in its
// exception.
Value BumpMethod(const Value& self, CallContext& context) {
  return SemverType::Bump(self, TextArgument(context, 0, u"part"));
}

std::u16string PrereleaseOf(const Value& item) {
  return Values::ToStr(PartOf(item, u"prerelease"));
}

// The two filters are exact opposites, so each item of a list falls into one of them and not the
// other.
bool IsRelease(const Value& item) { return PrereleaseOf(item).empty(); }
bool IsPrerelease(const Value& item) { return !PrereleaseOf(item).empty(); }

// Whether the first prerelease identifier starts with `word`, ignoring case.
bool FirstIdentifierStarts(const Value& item, std::u16string_view word) {
  const std::u16string prerelease = PrereleaseOf(item);
  // Without a dot, find returns npos and substr takes the whole prerelease: beta.2 gives beta, and
  // rc1 stays rc1.
  const std::u16string_view first =
      std::u16string_view(prerelease).substr(0, prerelease.find(u'.'));
  if (first.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char16_t c = first[i];
    // Only the version's own letters are lowered, so `word` must be given in lower case.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != word[i]) return false;
  }
  return true;
}

// A prefix test, so rc1 and RC.1 both count, as does any longer identifier that begins with rc.
// The same holds for beta and alpha below.
bool IsReleaseCandidate(const Value& item) { return FirstIdentifierStarts(item, u"rc"); }
bool IsBeta(const Value& item) { return FirstIdentifierStarts(item, u"beta"); }
bool IsAlpha(const Value& item) { return FirstIdentifierStarts(item, u"alpha"); }

Value Latest(const Value& list, CallContext&) {
  Value best;
  for (std::size_t i = 0, n = Values::ListCount(list); i < n; ++i) {
    const Value item = Values::Unwrap(Values::ListAt(list, i));
    // The type test has to come first, because SemverType::Compare casts its arguments without
    // checking them.
    if (NativeTypeRegistry::TypeOf(item) != u"semver" || !IsRelease(item)) continue;
    // With >= the later of two equal items wins, which shows when they differ only in build
    // metadata, as 1.0.0+a and 1.0.0+b do.
    if (best.IsNull() || SemverType::Compare(item, best) >= 0) best = item;
  }
  return best;
}

}  // namespace

void SemverType::DeclareMembers(NativeMembers& members) const {
  // Every example starts from this 1.4.2-beta.1, so changing it changes their results:
  // compare('1.4.2') gives -1 because a prerelease comes before its release, and bump('minor')
  // gives 1.5.0.
  const std::u16string let = u"<let name=\"x\" type=\"semver\" value=\"'1.4.2-beta.1'\" />\n";
  members.Field(u"major", u"number", u"The first number: 1 in 1.4.2.", &Major)
      .Examples(u"semver.major", let + u"<echo>{ $x.major }</echo>")
      .Field(u"minor", u"number", u"The second number: 4 in 1.4.2.", &Minor)
      .Examples(u"semver.minor", let + u"<echo>{ $x.minor }</echo>")
      .Field(u"patch", u"number", u"The third number: 2 in 1.4.2.", &Patch)
      .Examples(u"semver.patch", let + u"<echo>{ $x.patch }</echo>")
      .Field(u"prerelease", u"string", u"What comes after -, such as beta.1, or '' for a release.",
             &Prerelease)
      .Examples(u"semver.prerelease", let + u"<echo>{ $x.prerelease }</echo>")
      .Method(u"compare", u"other: semver",
              u"-1, 0 or 1 as this version comes before, with or after the other (build "
              u"metadata is ignored).",
              u"number", &CompareMethod)
      .RefusesMissing()
      .Examples(u"semver->compare", let + u"<echo>{ $x->compare('1.4.2') }</echo>")
      .Method(u"satisfies", u"range: string",
              u"True when the version is in the range: ^1.2.0, ~1.2, >=1.0.0 <2.0.0, 1.x, or "
              u"several joined with ||.",
              u"bool", &SatisfiesMethod)
      .RefusesMissing()
      .Examples(u"semver->satisfies", let + u"<echo>{ $x->satisfies('^1.2.0') }</echo>")
      .Method(u"bump", u"part: string",
              u"The next version: bump('major'), bump('minor') or bump('patch'). The prerelease "
              u"is dropped.",
              u"semver", &BumpMethod)
      .Examples(u"semver->bump", let + u"<echo>{ $x->bump('minor') }</echo>");
}

// The filters judge one item at a time, while latest receives the whole list because it has to
// compare items with each other.
void SemverType::DeclareListMembers(NativeListMembers& members) const {
  members
      .Filter(u"releases", u"Versions without a prerelease: 1.0.0 but not 1.1.0-rc.1.", &IsRelease)
      .Filter(u"prereleases", u"Versions with a prerelease, such as 1.1.0-rc.1 or 2.0.0-beta.",
              &IsPrerelease)
      .Filter(u"release_candidates", u"Versions whose prerelease starts with rc: 1.1.0-rc.1.",
              &IsReleaseCandidate)
      .Filter(u"betas", u"Versions whose prerelease starts with beta: 1.1.0-beta.2.", &IsBeta)
      .Filter(u"alphas", u"Versions whose prerelease starts with alpha: 2.0.0-alpha.", &IsAlpha)
      .WithItems(u"latest", u"",
                 u"The highest release, leaving out prereleases (null when there is none). "
                 u"->max() includes prereleases.",
                 u"semver", &Latest,
                 u"<let name=\"x\" type=\"semver[]\" value=\"[1.0.0, 1.1.0-rc.1, 1.1.0-beta.2, "
                 u"1.0.10]\" />\n<echo>{ $x->latest() }</echo>");
}

}  // namespace Wendril::Core
