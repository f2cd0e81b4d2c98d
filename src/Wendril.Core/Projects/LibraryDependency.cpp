/*
 * Checks and reads the two library parts of wendril.json. ReadAll walks the libraries object,
 * builds an entry from each member and passes it through Validate before storing it.
 * LibraryManifest::Parse parses the text, asks ReferencedFolder for a folder path and turns to
 * Read only when there is none. Both sides rest on IsSafePathComponent, which judges directory
 * names, package folders, entry paths and library names alike. No state is kept between calls, and
 * a rejected value throws instead of leaving a partial result.
 */
#include "Wendril.Core/Projects/LibraryDependency.h"

#include "Wendril.Core/Projects/ProjectJson.h"
#include "Wendril.Core/Projects/ProjectServices.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

using Syntax::CharClass::IsAsciiDigit;
using Syntax::CharClass::IsAsciiLetter;

namespace {

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 (with the superscript digits the
// platform also reserves), alone or before a dot.
bool IsReservedDeviceName(std::u16string_view text) {
  // Upper-casing makes the match ignore case. length becomes the size of the device name found,
  // and what follows it decides: "con.txt" has a dot at index 3 and is reserved, "console" has an
  // S there and is not.
  std::u16string upper = Syntax::TextCase::ToUpperInvariant(text);
  size_t length = 0;
  for (std::u16string_view name : {u"CON", u"PRN", u"AUX", u"NUL"}) {
    if (std::u16string_view(upper).starts_with(name)) length = 3;
  }
  // The size test guards upper[3]: "COM" alone has no digit to look at and is not reserved, and
  // neither is "COM0".
  if (length == 0 && upper.size() >= 4 &&
      (std::u16string_view(upper).starts_with(u"COM") ||
       std::u16string_view(upper).starts_with(u"LPT"))) {
    char16_t d = upper[3];
    if ((d >= u'1' && d <= u'9') || d == u'\u00B9' || d == u'\u00B2' || d == u'\u00B3') length = 4;
  }
  if (length == 0) return false;
  return upper.size() == length || upper[length] == u'.';
}

// Capital A-F and shortened hashes fail, so a commit has one spelling and entries can be compared
// as plain text.
bool IsCommit(const std::optional<std::u16string>& commit) {
  if (!commit || commit->size() != 40) return false;
  for (char16_t c : *commit) {
    if (!IsAsciiDigit(c) && !(c >= u'a' && c <= u'f')) return false;
  }
  return true;
}

// Every part must pass on its own. A colon or backslash inside a part fails too, which keeps out
// paths such as "C:/lib".
bool AllSafeParts(std::u16string_view text) {
  for (const std::u16string& part : ProjectText::Split(text, u'/')) {
    if (!LibraryDependency::IsSafePathComponent(part) || part == u"." || part == u"..")
      return false;
  }
  return true;
}

// Checks dot-separated semver identifiers. The flag adds the leading-zero rule, which concerns
// all-digit parts only: with it "beta.01" fails, while "beta.0" and "beta.0a" pass.
bool IsIdentifiers(std::u16string_view text, bool numeric_without_leading_zero) {
  for (const std::u16string& part : ProjectText::Split(text, u'.')) {
    if (part.empty()) return false;
    bool numeric = true;
    for (char16_t c : part) {
      if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'-') return false;
      numeric = numeric && IsAsciiDigit(c);
    }
    if (numeric_without_leading_zero && numeric && part.size() > 1 && part[0] == u'0') return false;
  }
  return true;
}

// A semantic version written in its own canonical form: three numbers
// without leading zeros, an optional pre-release part whose numeric
// identifiers have no leading zero, and optional build metadata.
bool IsCanonicalSemver(std::u16string_view text) {
  // Build metadata is cut off before the dash is looked for, because it may contain hyphens
  // itself: in "1.0.0+a-b" the dash does not start a pre-release part.
  size_t plus = text.find(u'+');
  if (plus != std::u16string_view::npos) {
    // Leading zeros are allowed here, so "1.0.0+001" passes while "1.0.0-001" fails further down.
    if (!IsIdentifiers(text.substr(plus + 1), false)) return false;
    text = text.substr(0, plus);
  }
  size_t dash = text.find(u'-');
  if (dash != std::u16string_view::npos) {
    if (!IsIdentifiers(text.substr(dash + 1), true)) return false;
    text = text.substr(0, dash);
  }
  // The numbers are checked as text and never converted, so a long one can't overflow. "1.0" fails
  // on the count and "v1.0.0" on the letter.
  std::vector<std::u16string> numbers = ProjectText::Split(text, u'.');
  if (numbers.size() != 3) return false;
  for (const std::u16string& number : numbers) {
    if (number.empty() || (number.size() > 1 && number[0] == u'0')) return false;
    for (char16_t c : number) {
      if (!IsAsciiDigit(c)) return false;
    }
  }
  return true;
}

bool IsLibraryName(std::u16string_view name) {
  if (name.empty() || !(IsAsciiLetter(name[0]) || IsAsciiDigit(name[0]))) return false;
  for (char16_t c : name) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'.' && c != u'_' && c != u'-') return false;
  }
  // Still needed after the character test, since "nul" and "lib." consist of allowed characters
  // only.
  return LibraryDependency::IsSafePathComponent(name);
}

}  // namespace

// Accepts one folder or file name that Windows as well as Unix can hold. A trailing dot or space
// is refused because Windows drops it, which would make two names mean one folder; this rule also
// catches "." and "..". Letters beyond ASCII are allowed.
bool LibraryDependency::IsSafePathComponent(std::u16string_view text) {
  if (text.empty() || text.back() == u'.' || text.back() == u' ') return false;
  for (char16_t c : text) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
    if (std::u16string_view(u"/\\<>:\"|?*").find(c) != std::u16string_view::npos) return false;
  }
  // Git keeps its repository data under this name, and on a case-insensitive file system ".GIT" is
  // the same folder.
  if (Syntax::TextCase::EqualsIgnoringCase(text, u".git")) return false;
  return !IsReservedDeviceName(text);
}

// Stops at the first problem. The name goes first because the later messages quote it. The
// leading-dot rule is added here, as IsSafePathComponent alone accepts ".cache".
void LibraryDependency::Validate(const LibraryDependency& entry) {
  if (!IsSafePathComponent(entry.Name) || entry.Name.starts_with(u'.')) {
    throw ProjectConfigException(u"Invalid library directory name '" + entry.Name +
                                 u"'. Use a single portable folder name that does not start with "
                                 u"a dot.");
  }
  if (!entry.Source || ProjectText::IsBlank(*entry.Source)) {
    throw ProjectConfigException(u"libraries." + entry.Name +
                                 u".source must be a nonempty string.");
  }
  if (!IsCommit(entry.Commit)) {
    throw ProjectConfigException(u"libraries." + entry.Name +
                                 u".commit must be a full 40-character lowercase hexadecimal Git "
                                 u"commit.");
  }
}

CaseMap<LibraryDependency> LibraryDependency::ReadAll(const JsonElement& root_element) {
  const JsonValue& root = root_element.V;
  if (!root.IsObject()) throw ProjectConfigException(u"wendril.json must contain an object.");
  CaseMap<LibraryDependency> result;
  const JsonValue* section = nullptr;
  // The loop runs on after a match, since only a full pass reveals a second libraries object.
  for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
    if (JsonText(it->name) != u"libraries") continue;
    if (section) {
      throw ProjectConfigException(
          u"Duplicate libraries setting. Put all library dependencies in one object.");
    }
    section = &it->value;
  }
  if (!section) return result;
  if (!section->IsObject()) {
    throw ProjectConfigException(u"libraries must be an object keyed by library directory name.");
  }
  for (auto it = section->MemberBegin(); it != section->MemberEnd(); ++it) {
    std::u16string name(JsonText(it->name));
    const JsonValue& value = it->value;
    if (!value.IsObject()) {
      throw ProjectConfigException(u"libraries." + name +
                                   u" must be an object with source and commit strings.");
    }
    // Source and commit start as null, so one that is left out reaches Validate and is reported
    // there.
    LibraryDependency entry{name, std::nullopt, std::nullopt};
    bool has_source = false;
    bool has_commit = false;
    for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
      std::u16string key(JsonText(m->name));
      if (key != u"source" && key != u"commit") {
        throw ProjectConfigException(u"Unknown libraries." + name + u"." + key +
                                     u" setting. Expected source or commit.");
      }
      if (!m->value.IsString()) {
        throw ProjectConfigException(u"libraries." + name + u"." + key + u" must be a string.");
      }
      // seen refers to the flag of the current key, so a repeated source or commit throws instead
      // of replacing the first.
      bool& seen = key == u"source" ? has_source : has_commit;
      if (seen)
        throw ProjectConfigException(u"Duplicate libraries." + name + u"." + key + u" setting.");
      seen = true;
      (key == u"source" ? entry.Source : entry.Commit) = std::u16string(JsonText(m->value));
    }
    Validate(entry);
    // The lookup ignores case, so "Json" after "json" is refused; on a case-insensitive disk both
    // would share a folder.
    if (result.Contains(name)) {
      throw ProjectConfigException(u"Duplicate library directory '" + name +
                                   u"'. Every name in libraries must be unique ignoring case.");
    }
    result.Set(name, entry);
  }
  return result;
}

std::optional<std::u16string> LibraryManifest::ReferencedFolder(const JsonElement& root) {
  if (!root.V.IsObject()) return std::nullopt;
  const JsonValue* library = LastMember(root.V, u"library");
  if (!library || !library->IsString()) return std::nullopt;
  std::u16string folder(JsonText(*library));
  if (!AllSafeParts(folder)) {
    throw ProjectConfigException(
        u"library must name a relative package folder inside the project.");
  }
  return folder;
}

// The label, not the key, goes into the message, so that "entry" is reported as "library.entry". A
// missing key, another type and blank text give the same error. The text is returned untrimmed.
std::u16string LibraryManifest::Required(const JsonElement& object, std::u16string_view key,
                                         std::u16string_view label) {
  const JsonValue* value = LastMember(object.V, key);
  if (!value || !value->IsString() || ProjectText::IsBlank(JsonText(*value))) {
    throw ProjectConfigException(std::u16string(label) +
                                 u" must be a nonempty string for an installable library.");
  }
  return std::u16string(JsonText(*value));
}

// Takes the name and packages from the root, but entry and version from the library object. A
// string-valued library throws here, so callers try ReferencedFolder first.
std::optional<LibraryManifest> LibraryManifest::Read(const JsonElement& root) {
  if (!root.V.IsObject()) throw ProjectConfigException(u"wendril.json must contain an object.");
  const JsonValue* library = LastMember(root.V, u"library");
  if (!library) return std::nullopt;
  if (!library->IsObject()) {
    throw ProjectConfigException(
        u"library must contain a version, and an entry unless it is main.wendril or "
        u"index.wendril.");
  }
  for (auto it = library->MemberBegin(); it != library->MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    if (key != u"entry" && key != u"version") {
      throw ProjectConfigException(u"Unknown library setting '" + key +
                                   u"'. Expected entry or version.");
    }
  }
  LibraryManifest manifest;
  manifest.Name = Required(root, u"name", u"name");
  if (!IsLibraryName(manifest.Name)) {
    throw ProjectConfigException(
        u"A library name must be a portable folder name starting with a letter or digit and "
        u"using only letters, digits, dots, hyphens and underscores.");
  }
  JsonElement section{*library};
  // The entry may be left out, but a key that is present must hold usable text: null or "" throws
  // and does not fall back to the default.
  if (HasMember(*library, u"entry")) {
    std::u16string entry = Required(section, u"entry", u"library.entry");
    bool script = Syntax::TextCase::EndsWithIgnoringCase(entry, u".wendril") ||
                  Syntax::TextCase::EndsWithIgnoringCase(entry, u".wd.xml");
    if (!AllSafeParts(entry) || !script) {
      throw ProjectConfigException(
          u"library.entry must be a relative .wendril or .wd.xml path inside the library.");
    }
    manifest.Entry = entry;
  }
  manifest.Version = Required(section, u"version", u"library.version");
  if (!IsCanonicalSemver(manifest.Version)) {
    throw ProjectConfigException(
        u"library.version must be a semantic version, such as 1.0.0 or 2.0.0-beta.1.");
  }
  if (const JsonValue* packages = LastMember(root.V, u"packages")) {
    if (!packages->IsArray()) {
      throw ProjectConfigException(u"packages must be an array of runtime package names.");
    }
    const ProjectServices& services = ProjectServices::Current();
    for (const JsonValue& item : packages->GetArray()) {
      // A non-string item becomes empty text, which the blank test below turns into the same error
      // as an unknown name.
      std::u16string written = item.IsString() ? std::u16string(JsonText(item)) : u"";
      std::optional<std::u16string> canonical = services.CanonicalPackage(written);
      if (!canonical || ProjectText::IsBlank(written)) {
        throw ProjectConfigException(u"Unknown runtime package '" + written + u"' in library '" +
                                     manifest.Name + u"'.");
      }
      // Duplicates are compared in canonical form, so two spellings of one package give one item,
      // in the order first seen.
      bool seen = false;
      for (const std::u16string& package : manifest.Packages) seen = seen || package == *canonical;
      if (!seen) manifest.Packages.push_back(*canonical);
    }
  }
  return manifest;
}

LibraryManifest::ParseResult LibraryManifest::Parse(std::u16string_view text,
                                                    std::u16string_view path) {
  std::shared_ptr<const JsonDocument> document = ProjectConfig::ParseJson(text, path);
  JsonElement root{document->Doc};
  ParseResult result;
  // Read would throw on a string-valued library, hence this order. Without a library key both
  // members of the result stay empty.
  result.Folder = ReferencedFolder(root);
  if (!result.Folder) result.Manifest = Read(root);
  return result;
}

}  // namespace Wendril::Core
