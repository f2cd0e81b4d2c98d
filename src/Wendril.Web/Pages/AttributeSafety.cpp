/*
 * Classifies attributes by name and inspects addresses and CSS text for anything that would run
 * script or load a resource. The functions keep no state and only report; acting on the answer is
 * left to the caller. Addresses are judged in decoded form, so RunsCode goes through
 * DecodeEntities first, and IsSafeCssValue adds its own character rules on top of LoadsSomething.
 */
#include "Wendril.Web/Pages/AttributeSafety.h"

#include <algorithm>
#include <string>

#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Web {

namespace {

using Syntax::TextCase::EqualsIgnoringCase;

}  // namespace

// Character references decoded as a browser reads an attribute: numeric ones with or without
// the closing semicolon, named ones with it.
std::u16string AttributeSafety::DecodeEntities(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out.push_back(text[i]);
      continue;
    }
    size_t j = i + 1;
    if (j < text.size() && text[j] == u'#') {
      ++j;
      const bool hex = j < text.size() && (text[j] == u'x' || text[j] == u'X');
      if (hex) ++j;
      std::uint32_t code = 0;
      size_t digits = 0;
      while (j < text.size() && (hex ? Syntax::CharClass::IsHexDigit(text[j])
                                     : Syntax::CharClass::IsAsciiDigit(text[j]))) {
        const char16_t c = text[j];
        // Setting bit 0x20 folds A-F onto a-f, so F and f both give 15.
        const std::uint32_t d = c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
        // Accumulation stops once the code passes the last Unicode value, which keeps a long run
        // of digits from overflowing 32 bits. The digits are still consumed, and such a reference
        // then writes nothing.
        if (code < 0x110000) code = code * (hex ? 16 : 10) + d;
        ++j;
        ++digits;
      }
      // Without digits this is no reference: the ampersand is kept and the loop goes on at the #
      // as ordinary text.
      if (digits == 0) {
        out.push_back(u'&');
        continue;
      }
      // The semicolon is optional, so &#106avascript yields j followed by avascript.
      if (j < text.size() && text[j] == u';') ++j;
      if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
      } else if (code < 0x110000) {
        // Codes above 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600, which gives 0xD83D
        // and 0xDE00.
        out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
      }
      // The loop's own increment then lands on j, the first character after the reference.
      i = j - 1;
      continue;
    }
    while (j < text.size() && Syntax::CharClass::IsAsciiLetter(text[j])) ++j;
    std::u16string decoded;
    const std::u16string_view name = text.substr(i + 1, j - i - 1);
    // The HTML names a scheme can hide behind, beside the ones the markup reader knows.
    if (name == u"colon") {
      decoded = u":";
    } else if (name == u"Tab") {
      decoded = u"\t";
    } else if (name == u"NewLine") {
      decoded = u"\n";
    }
    // A name found above skips the markup reader's lookup. Here j stands on the semicolon, so i =
    // j makes the loop step past it.
    if (j < text.size() && text[j] == u';' &&
        (!decoded.empty() || Syntax::MarkupParser::DecodeEntity(name, decoded))) {
      out += decoded;
      i = j;
      continue;
    }
    // An unknown or unterminated name keeps its ampersand, and the following passes copy its
    // letters.
    out.push_back(u'&');
  }
  return out;
}

// The bounds 3 and 10 come from src and formaction in UrlAttributes. An entry outside them would
// never match unless they are widened too.
bool AttributeSafety::IsUrlAttribute(std::u16string_view name) {
  // Asked for every attribute written: the names are short, so a length test rules out most.
  if (name.size() < 3 || name.size() > 10) return false;
  return std::any_of(UrlAttributes.begin(), UrlAttributes.end(), [&](std::u16string_view n) {
    return n.size() == name.size() && Syntax::TextCase::EqualsAscii(n, name);
  });
}

// Beside srcdoc, takes any name of on plus letters, without a list of events. The hyphen keeps
// live handlers out: onclick counts, on-click doesn't.
bool AttributeSafety::IsCodeAttribute(std::u16string_view name) {
  if (name.size() == 6 && Syntax::TextCase::EqualsAscii(name, u"srcdoc")) return true;
  if (name.size() < 3 || !Syntax::TextCase::StartsWithIgnoringCase(name, u"on")) return false;
  return std::all_of(name.begin() + 2, name.end(), Syntax::CharClass::IsAsciiLetter);
}

// Builds the exception without throwing it. Apart from srcdoc, the name must start with on,
// because the hint cuts two characters: onClick suggests on-click.
PageException AttributeSafety::CodeAttributeError(std::u16string_view name) {
  if (EqualsIgnoringCase(name, u"srcdoc")) {
    return PageException(
        u"srcdoc can't hold { } values: the browser reads it as a whole HTML page, so a value "
        u"could add a script to it. Give the iframe a src instead.");
  }
  return PageException(std::u16string(name) +
                       u" can't hold { } values: the browser runs it as JavaScript, so a value "
                       u"could break out of its quotes. Put the value in a data- attribute "
                       u"(data-id=\"{ $id }\") for the script to read, or use a live handler (on-" +
                       Syntax::TextCase::ToLowerAscii(name.substr(2)) + u").");
}

// Tells whether a bound value could supply the scheme, which holds when no colon, slash, question
// mark or # precedes the first brace. { $url } gives true, /users/{ $id } gives false, and text
// without a brace gives false.
bool AttributeSafety::ValueStartsUrl(std::u16string_view text) {
  const size_t brace = text.find(u'{');
  if (brace == std::u16string_view::npos) return false;
  std::u16string_view prefix = text.substr(0, brace);
  while (!prefix.empty() && Syntax::CharClass::IsWhiteSpace(prefix.front()))
    prefix.remove_prefix(1);
  while (!prefix.empty() && Syntax::CharClass::IsWhiteSpace(prefix.back())) prefix.remove_suffix(1);
  if (prefix.empty()) return true;
  return prefix.find_first_of(u":/?#") == std::u16string_view::npos;
}

bool AttributeSafety::IsSafeCssValue(std::u16string_view text) {
  // These characters could end the declaration, open a string or block, or start an escape.
  if (text.find_first_of(u";{}\\\"'<>\r\n") != std::u16string_view::npos) return false;
  if (text.find(u"/*") != std::u16string_view::npos) return false;
  return !LoadsSomething(text);
}

bool AttributeSafety::LoadsSomething(std::u16string_view css) {
  // A CSS escape can spell a letter, as \75 does for u, and would slip past the plain text
  // patterns, so a backslash counts as loading.
  if (css.find_first_of(u"\\<") != std::u16string_view::npos) return true;
  // White space goes, then every empty comment, also those that removing another one makes;
  // dropping a comment as soon as the kept text ends with one does both in one pass.
  std::u16string squeezed;
  for (char16_t c : css) {
    if (Syntax::CharClass::IsWhiteSpace(c)) continue;
    squeezed.push_back(c);
    if (squeezed.ends_with(u"/**/")) squeezed.erase(squeezed.size() - 4);
  }
  return std::any_of(LoadingPatterns.begin(), LoadingPatterns.end(), [&](std::u16string_view p) {
    return Syntax::TextCase::FindIgnoringCase(squeezed, p) != std::u16string::npos;
  });
}

bool AttributeSafety::RunsCode(std::u16string_view address) {
  std::u16string text;
  for (char16_t c : DecodeEntities(address)) {
    // Tabs and line breaks go wherever they stand, other control characters and spaces only at the
    // front. Decoding has to come first, or a break written as &#10; inside the scheme would stay
    // hidden.
    if (c == u'\t' || c == u'\n' || c == u'\r') continue;
    if (text.empty() && (c <= u' ' || c == 0x7F)) continue;
    text.push_back(c);
  }
  return Syntax::TextCase::StartsWithIgnoringCase(text, u"javascript:") ||
         Syntax::TextCase::StartsWithIgnoringCase(text, u"vbscript:");
}

}  // namespace Wendril::Web
