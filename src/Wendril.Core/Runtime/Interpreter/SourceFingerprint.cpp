/*
 * Parses a script, collects the spans of its declarations and test blocks, and hashes the text of
 * each apart from what remains around them. Declaration spans are cut out with a marker left
 * behind, test spans without a trace, and the text that survives gives the rest hash. The spans
 * are offsets into the very text that was parsed, so a tree and its text must be used together. A
 * text that cannot be split this way gets one hash over all of it.
 */
#include "Wendril.Core/Runtime/Interpreter/SourceFingerprint.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <sstream>

#include <openssl/evp.h>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

using Syntax::MarkupElement;
using Syntax::TextSpan;

namespace {

constexpr std::array<std::u16string_view, 7> kDeclarationKinds = {
    u"fn", u"enum", u"type", u"error", u"model", u"job", u"event"};

// Stored hashes keep the first 12 bytes of the digest: short, and still far
// beyond any chance collision among a project's parts.
constexpr size_t kHashBytes = 12;

// Parts and TestHashes stay empty, so a lookup by declaration key finds nothing and an edit
// anywhere shows up under "*".
SourceFingerprint Whole(std::u16string_view text) {
  SourceFingerprint f;
  f.RestHash = SourceFingerprint::Hash(text);
  return f;
}

}  // namespace

// Keys made by KeyOf hold a colon, so "*" cannot clash with one.
std::optional<std::u16string> SourceFingerprint::Of(std::u16string_view part) const {
  if (part == u"*") return RestHash;
  auto it = Parts.find(part);
  if (it == Parts.end()) return std::nullopt;
  return it->second;
}

std::u16string SourceFingerprint::Hash(std::optional<std::u16string_view> text) {
  std::u16string plain;
  if (text) {
    plain.reserve(text->size());
    for (size_t i = 0; i < text->size(); ++i) {
      // Only the CR of a CR LF pair is dropped. A lone CR still counts, so "a\r\nb" hashes like
      // "a\nb" but "a\rb" does not.
      if ((*text)[i] == u'\r' && i + 1 < text->size() && (*text)[i + 1] == u'\n') continue;
      plain += (*text)[i];
    }
  }
  const std::string bytes = Syntax::Utf8::Encode(plain);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string out;
  for (size_t i = 0; i < kHashBytes && i < length; ++i) {
    // The high half of the byte comes first: 0xA7 gives 10, then 7, so "a7".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::optional<std::u16string> SourceFingerprint::KeyOf(const MarkupElement& element) {
  if (std::find(kDeclarationKinds.begin(), kDeclarationKinds.end(), element.Name) ==
      kDeclarationKinds.end()) {
    return std::nullopt;
  }
  const std::u16string_view* name = element.GetAttributeValue(u"name");
  if (!name) return std::nullopt;
  std::u16string_view declared = Syntax::Trimming::Trim(*name);
  // Leading signs go in any number and order, so a fn named "$main" or "main" gets the key
  // "fn:main". A name of signs alone leaves nothing and gets no key.
  while (!declared.empty() && (declared.front() == u'@' || declared.front() == u'$')) {
    declared.remove_prefix(1);
  }
  if (declared.empty()) return std::nullopt;
  return element.Name + u":" + std::u16string(declared);
}

std::vector<SourceFingerprint::Declaration> SourceFingerprint::DeclarationsOf(
    const MarkupElement& root) {
  std::vector<Declaration> out;
  for (const MarkupElement* child : root.ChildElements()) {
    std::optional<std::u16string> key = KeyOf(*child);
    if (!key) continue;
    Declaration declaration{*key, child, {}};
    std::vector<Declaration> members;
    // A fn nested in another fn is not listed, so its text counts in the outer function's hash.
    if (child->Name != u"fn") {
      for (const MarkupElement* member : child->ChildElements()) {
        if (member->Name != u"fn") continue;
        std::optional<std::u16string> member_key = KeyOf(*member);
        // A method without a usable name stays out of Members, so it is never cut out and its text
        // remains in the type's own hash.
        if (!member_key) continue;
        declaration.Members.push_back(member);
        members.push_back({*key + u"/" + *member_key, member, {}});
      }
    }
    out.push_back(std::move(declaration));
    // Methods are held back until their type is in the list, which gives "type:Box" and then
    // "type:Box/fn:area".
    for (Declaration& member : members) out.push_back(std::move(member));
  }
  return out;
}

std::vector<const MarkupElement*> SourceFingerprint::TestBlocks(const MarkupElement& root) {
  std::vector<const MarkupElement*> out;
  // An explicit stack: generated scripts nest deeper than the thread's stack.
  std::vector<const MarkupElement*> stack;
  const auto children = root.ChildElements();
  // Pushing in reverse makes the pops come in document order, the order TestHashes takes over.
  for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    const MarkupElement* element = stack.back();
    stack.pop_back();
    if (element->Name == u"test") {
      out.push_back(element);
      continue;
    }
    // Tests inside a keyed element are not listed. Under a top-level declaration their text
    // already counts in its hash, and their spans would lie in text that is cut out before the
    // tests are.
    if (KeyOf(*element)) continue;
    const auto inner = element->ChildElements();
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

std::u16string_view SourceFingerprint::Slice(std::u16string_view text, TextSpan span) {
  // Start and length are clamped apart, so a span past the end gives an empty view instead of
  // making substr throw.
  const size_t start = std::min<size_t>(std::max(0, span.Start), text.size());
  const size_t length = std::min<size_t>(std::max(0, span.Length), text.size() - start);
  return text.substr(start, length);
}

std::u16string SourceFingerprint::Without(std::u16string_view text, TextSpan range,
                                          std::vector<TextSpan> spans, bool marker) {
  const auto size = static_cast<int32_t>(text.size());
  const int32_t end = std::clamp(range.End(), 0, size);
  int32_t position = std::clamp(range.Start, 0, size);
  std::stable_sort(spans.begin(), spans.end(),
                   [](const TextSpan& a, const TextSpan& b) { return a.Start < b.Start; });
  std::u16string out;
  for (const TextSpan& span : spans) {
    // The clamp keeps the cut from falling before text already copied or skipped, so overlapping
    // spans never repeat text.
    int32_t cut = std::clamp(span.Start, position, std::max(position, end));
    // With "x  T y" and a span over T at 3, the cut moves back from 3 to 1 and the result is "x
    // y". A test block added with blank lines before it thus leaves the rest unchanged.
    if (!marker) {
      while (cut > position && Syntax::CharClass::IsWhiteSpace(text[cut - 1])) --cut;
    }
    if (cut > position) out.append(text.substr(position, cut - position));
    if (marker) out += u'\u0001';
    const int32_t after = std::min(span.End(), end);
    // The position only moves forward: a span nested in an earlier one must not bring back text
    // already cut.
    if (after > position) position = after;
  }
  if (end > position) out.append(text.substr(position, end - position));
  return out;
}

SourceFingerprint SourceFingerprint::Of(std::u16string_view path, std::u16string_view text) {
  const bool code = Syntax::TextCase::EndsWithIgnoringCase(path, u".wendril");
  if (!code && !Syntax::TextCase::EndsWithIgnoringCase(path, u".wd.xml")) return Whole(text);
  try {
    auto source = std::make_shared<const Syntax::SourceText>(std::u16string(text));
    const Syntax::MarkupDocument document =
        code ? Syntax::CodeParser::Parse(source)
             : Syntax::MarkupParser::Parse(source, Syntax::DocumentKind::Script);
    const MarkupElement* root = nullptr;
    for (const auto& node : document.Nodes) {
      if ((root = Syntax::AsElement(node.get()))) break;
    }
    if (!root) return Whole(text);
    // One error is enough to give up the split, while lesser diagnostics do not matter.
    for (const Syntax::Diagnostic& d : document.Diagnostics) {
      if (d.Severity == Syntax::DiagnosticSeverity::Error) return Whole(text);
    }
    SourceFingerprint f;
    std::vector<TextSpan> top_spans;
    for (const Declaration& d : DeclarationsOf(*root)) {
      std::vector<TextSpan> members;
      for (const MarkupElement* m : d.Members) members.push_back(m->Span);
      // Methods are cut out of their type, so editing a method body changes the method's hash and
      // not the type's.
      const std::u16string hash = Hash(Without(text, d.Element->Span, members, true));
      auto [it, fresh] = f.Parts.emplace(d.Key, hash);
      // Declarations sharing a key fold into one hash in document order, so a change to either
      // one, or a swap of two that differ, changes it.
      if (!fresh) it->second = Hash(it->second + hash);
      // Methods are left out here because their text already goes with their type's span.
      if (d.Element->Parent == root) top_spans.push_back(d.Element->Span);
    }
    std::vector<TextSpan> test_spans;
    for (const MarkupElement* test : TestBlocks(*root)) {
      f.TestHashes.push_back(Hash(Slice(text, test->Span)));
      test_spans.push_back(test->Span);
    }
    const TextSpan all(0, static_cast<int32_t>(text.size()));
    std::u16string rest = Without(text, all, top_spans, true);
    if (!test_spans.empty()) {
      for (TextSpan& test : test_spans) {
        int32_t shift = 0;
        for (const TextSpan& d : top_spans) {
          // Each declaration before the test shrank to a one-character marker. One of length 40 at
          // 10 moves a test from 60 back by 39 to 21, its place in the shortened text.
          if (d.End() <= test.Start) shift += d.Length - 1;
        }
        test.Start -= shift;
      }
      rest = Without(rest, TextSpan(0, static_cast<int32_t>(rest.size())), test_spans, false);
    }
    f.RestHash = Hash(rest);
    return f;
  } catch (const std::exception&) {
    return Whole(text);
  }
}

std::optional<SourceFingerprint> SourceFingerprint::ForFile(std::u16string_view path) {
  std::ifstream file(Syntax::Utf8::Encode(path), std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream bytes;
  bytes << file.rdbuf();
  // An empty file passes: inserting an empty buffer fails the string stream, not the file, so the
  // result is the fingerprint of an empty text.
  if (file.bad()) return std::nullopt;
  std::string text = bytes.str();
  // A leading UTF-8 byte order mark is dropped so that it affects neither hashes nor offsets.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return Of(path, Syntax::Utf8::Decode(text));
}

// Hashes the same slice as Of does, so the result equals that test's entry in TestHashes when the
// source is the same text.
std::u16string SourceFingerprint::TestHash(const MarkupElement& test, std::u16string_view source) {
  return Hash(Slice(source, test.Span));
}

std::optional<std::u16string> SourceFingerprint::DeclarationAt(const MarkupElement& root,
                                                               std::int32_t offset) {
  const Declaration* best = nullptr;
  // The list must stay in a local, as best points into it.
  const std::vector<Declaration> declarations = DeclarationsOf(root);
  for (const Declaration& d : declarations) {
    const TextSpan span = d.Element->Span;
    if (offset < span.Start || offset >= span.End()) continue;
    // With a type over 0 to 100 and its method over 20 to 40, offset 25 gives the method and
    // offset 50 the type.
    if (!best || span.Length < best->Element->Span.Length) best = &d;
  }
  if (!best) return std::nullopt;
  return best->Key;
}

}  // namespace Wendril::Core
