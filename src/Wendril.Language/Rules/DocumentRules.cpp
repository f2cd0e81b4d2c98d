/*
 * Turns the text of a project's rules into a DocumentRules value and runs its lint rules over
 * analysed documents. ForProject, Base and Analyze each parse their text with CodeParser and pass
 * the result to Parse, which sends each declaration to ReadStyle, AddLint or AddFormat. Problems
 * in a declaration gather in Diagnostics, and one error there makes Check report that error
 * instead of running the lints. The built-in style takes the same path, so it must pass the same
 * checks as a project's file.
 */
#include "Wendril.Language/Rules/DocumentRules.h"

#include <algorithm>
#include <array>

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Language/Rules/LintRules.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupNode.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using Syntax::Diagnostic;
using Syntax::DiagnosticSeverity;
using Syntax::MarkupAttribute;
using Syntax::MarkupElement;
using Syntax::TextSpan;

namespace {

constexpr std::u16string_view kFileName = u"wendril.rules.wendril";
constexpr std::u16string_view kCode = u"WD1006";

// Base() reads this text through ReadStyle, so a name or value that ReadStyle refuses makes Base()
// throw. A setting left out here keeps its FormatSettings default.
constexpr std::u16string_view kBase =
    u"// The built-in style shared by wendril fmt and the editor.\n"
    u"Style(\n"
    u"  indent_size: 2,\n"
    u"  use_tabs: false,\n"
    u"  print_width: 80,\n"
    u"  max_blank_lines: 1,\n"
    u"  end_of_line: 'auto',\n"
    u"  indent: true,\n"
    u"  statement_per_line: true,\n"
    u"  tidy_tags: true,\n"
    u"  wrap_attributes: true,\n"
    u"  trim_trailing_whitespace: true,\n"
    u"  collapse_blank_lines: true,\n"
    u"  final_newline: true,\n"
    u"  spacing: true,\n"
    u"  brace_style: true,\n"
    u"  wrap_strings: true,\n"
    u"  wrap_chains: true,\n"
    u"  wrap_bodies: true,\n"
    u"  wrap_comments: true,\n"
    u")\n";

// One literal argument value: a quoted text, a whole number or true/false.
struct Literal {
  enum class Kind { None, Text, Number, Bool } Kind = Kind::None;
  std::u16string Text;
};

// Works on the raw source under the argument's span, name included: for "indent_size: 2" the value
// is what follows the first colon, trimmed to "2". Later colons stay in the value, so "message:
// 'a: b'" gives the text "a: b". Anything that isn't a literal comes back as Kind::None, which the
// callers report.
Literal ReadLiteral(std::u16string_view source, const MarkupAttribute& argument) {
  if (argument.Span.Start < 0 ||
      static_cast<size_t>(argument.Span.Start) + argument.Span.Length > source.size()) {
    return {};
  }
  std::u16string_view text = source.substr(static_cast<size_t>(argument.Span.Start),
                                           static_cast<size_t>(argument.Span.Length));
  size_t colon = text.find(u':');
  if (colon == std::u16string_view::npos) return {};
  std::u16string_view value = Syntax::Trimming::Trim(text.substr(colon + 1));
  // An empty value has to leave here: all_of is true for an empty range, so it would otherwise
  // pass as a number, and front() needs a character.
  if (value.empty()) return {};
  if (std::optional<std::u16string> body = Syntax::Quotes::TryUnquoteWhole(value)) {
    if (value.front() == u'"' || value.front() == u'\'') return {Literal::Kind::Text, *body};
  }
  // Digits alone make a number, so "-2" and "1.5" end up as None.
  if (std::all_of(value.begin(), value.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    return {Literal::Kind::Number, std::u16string(value)};
  }
  if (value == u"true" || value == u"false") return {Literal::Kind::Bool, std::u16string(value)};
  return {};
}

std::optional<int64_t> WholeNumber(const Literal& literal) {
  // Nine digits give at most 999999999, which fits an int32_t, so the narrowing casts in ReadStyle
  // lose nothing. Leading zeros count towards the nine.
  if (literal.Kind != Literal::Kind::Number || literal.Text.size() > 9) return std::nullopt;
  int64_t n = 0;
  for (char16_t c : literal.Text) n = n * 10 + (c - u'0');
  return n;
}

bool Blank(const std::optional<std::u16string>& text) {
  return !text || Syntax::Trimming::Trim(*text).empty();
}

// The severity matters: an Error entry is what Error() looks for, so one bad declaration also
// stops Check from running the valid lints.
void Invalid(DocumentRules& rules, TextSpan span, std::u16string message) {
  rules.Diagnostics.emplace_back(span, DiagnosticSeverity::Error, std::u16string(kCode),
                                 std::move(message));
}

// Writes straight into rules.Style as it goes. A refused argument leaves the setting as it was and
// the rest are still read; when a name is repeated, the last valid value wins.
void ReadStyle(DocumentRules& rules, std::u16string_view source, const MarkupElement& style) {
  auto& settings = rules.Style;
  const auto& names = Core::FormatSettings::RuleNames();
  for (const MarkupAttribute& argument : style.Attributes) {
    const Literal literal = ReadLiteral(source, argument);
    const std::u16string& name = argument.Name;
    const std::optional<int64_t> number = WholeNumber(literal);
    const bool flag = literal.Kind == Literal::Kind::Bool;
    bool ok = true;
    // Each branch tests the name together with the value, so a known name with a bad value, such
    // as indent_size: 17, falls through to the final else and gets the same message as an unknown
    // name.
    if (name == u"indent_size" && number && *number >= 1 && *number <= 16) {
      settings.IndentWidth = static_cast<int32_t>(*number);
    } else if (name == u"print_width" && number && *number >= 20) {
      settings.PrintWidth = static_cast<int32_t>(*number);
    } else if (name == u"max_blank_lines" && number) {
      settings.MaxBlankLines = static_cast<int32_t>(*number);
    } else if (name == u"end_of_line" && literal.Kind == Literal::Kind::Text &&
               (literal.Text == u"auto" || literal.Text == u"lf" || literal.Text == u"crlf")) {
      settings.EndOfLine = literal.Text;
    } else if (name == u"use_tabs" && flag) {
      settings.UseTabs = literal.Text == u"true";
    } else if (flag && std::find(names.begin(), names.end(), name) != names.end()) {
      settings.Rules.Set(name, literal.Text == u"true");
    } else {
      ok = false;
    }
    if (!ok) {
      Invalid(rules, argument.Span,
              u"Invalid Style setting '" + name +
                  u"'. Use literal values and a recognized style name.");
    }
  }
}

using Literals = std::map<std::u16string, std::u16string>;

std::optional<std::u16string> Get(const Literals& literals, std::u16string_view name) {
  auto it = literals.find(std::u16string(name));
  if (it == literals.end()) return std::nullopt;
  return it->second;
}

// Adds one lint rule or reports one problem, never a half-filled rule. The checks build up in
// valid, whose short-circuiting also keeps the later ones from dereferencing a missing code.
void AddLint(DocumentRules& rules, const MarkupElement& declaration, const Literals& literals) {
  const auto code = Get(literals, u"code");
  const auto element = Get(literals, u"element");
  const auto missing = Get(literals, u"missing_attribute");
  const auto forbidden = Get(literals, u"forbidden_attribute");
  const auto message = Get(literals, u"message");
  const std::u16string severity = Get(literals, u"severity").value_or(u"warning");
  static constexpr std::array<std::u16string_view, 6> kKnown = {
      u"code", u"element", u"message", u"severity", u"missing_attribute", u"forbidden_attribute"};
  // The code is "WD9" and three digits, as in WD9001. WD901 is too short and WD1001 lies outside
  // the project's own range.
  bool valid = code && code->size() == 6 && code->starts_with(u"WD9") &&
               std::all_of(code->begin() + 3, code->end(),
                           [](char16_t c) { return c >= u'0' && c <= u'9'; });
  // Compared with the rules accepted so far, so of two declarations with one code the first stays
  // and the second is reported.
  valid = valid && std::none_of(rules.Lints.begin(), rules.Lints.end(),
                                [&](const auto& rule) { return rule.Code == *code; });
  valid = valid && !Blank(element);
  // Rule functions can't run in this build, so every rule checks an attribute.
  valid = valid && (missing.has_value() != forbidden.has_value()) &&
          !Blank(missing ? missing : forbidden) && !Blank(message);
  // Checked here so that LintRules::ToSeverity below is called with one of these four words. A
  // missing severity has already become "warning".
  valid = valid && (severity == u"error" || severity == u"warning" || severity == u"info" ||
                    severity == u"hint");
  // An unknown argument name refuses the whole rule, so a misspelt "severty" is reported rather
  // than quietly falling back to a warning.
  valid = valid && std::all_of(literals.begin(), literals.end(), [](const auto& entry) {
            return std::find(kKnown.begin(), kKnown.end(), entry.first) != kKnown.end();
          });
  if (!valid) {
    Invalid(rules, declaration.NameSpan,
            u"Lint needs a unique WD9xxx code, element and one of check, missing_attribute or "
            u"forbidden_attribute. Literal attribute checks also need a message. Severity can "
            u"be error, warning, info or hint.");
    return;
  }
  // Exactly one of missing and forbidden is set by now. The flag after the attribute records
  // which: true means its presence is the problem, false its absence.
  rules.Lints.push_back({*code, *element, missing ? missing : forbidden, forbidden.has_value(),
                         message, LintRules::ToSeverity(severity)});
}

// Accepts three pairs of arguments: element with attributes, statement with arguments, model with
// options. The size test refuses a third argument even beside a valid pair. Repeating a target
// replaces its earlier layout.
void AddFormat(DocumentRules& rules, const MarkupElement& declaration, const Literals& literals) {
  // An absent word compares unequal to both texts and gives nullopt, so callers can test for a
  // missing and an unknown layout in one go.
  auto layout = [](const std::optional<std::u16string>& word) -> std::optional<bool> {
    if (word == u"one_per_line") return true;
    if (word == u"inline") return false;
    return std::nullopt;
  };
  if (literals.size() == 2) {
    const auto element = Get(literals, u"element");
    const auto statement = Get(literals, u"statement");
    const auto model = Get(literals, u"model");
    if (!Blank(element) && layout(Get(literals, u"attributes"))) {
      // Keys are stored in ASCII lower case, so "Card" and "card" share one entry and a lookup has
      // to lower its name too. Statement names below keep their case.
      rules.TagLayouts[Syntax::TextCase::ToLowerAscii(*element)] =
          *layout(Get(literals, u"attributes"));
      return;
    }
    if (!Blank(statement) && layout(Get(literals, u"arguments"))) {
      rules.StatementLayouts[*statement] = *layout(Get(literals, u"arguments"));
      return;
    }
    // Models are kept as a set with no inline state, so "inline" is refused for options.
    if (!Blank(model) && Get(literals, u"options") == u"one_per_line") {
      rules.OnePerLineModels.insert(*model);
      return;
    }
  }
  Invalid(rules, declaration.NameSpan,
          u"Format needs element and attributes, model and options, or statement and arguments.");
}

}  // namespace

bool DocumentRules::IsRuleFile(std::optional<std::u16string_view> path) {
  if (!path) return false;
  // Both separators count, so "C:\\app\\wendril.rules.wendril" and its forward-slash form are
  // recognised alike, in any letter case.
  size_t slash = path->find_last_of(u"/\\");
  std::u16string_view name = slash == std::u16string_view::npos ? *path : path->substr(slash + 1);
  return Syntax::TextCase::EqualsIgnoringCase(name, kFileName);
}

// Reads declarations in document order and carries on after a bad one, so one run reports them
// all. It starts from a default DocumentRules, not from Base(): a setting the file leaves out has
// its FormatSettings default.
DocumentRules DocumentRules::Parse(const Syntax::MarkupDocument& document) {
  DocumentRules rules;
  rules.Diagnostics = document.Diagnostics;
  for (const Diagnostic& d : rules.Diagnostics) {
    // After a parser error no declaration is read: the result holds the parser's diagnostics and
    // otherwise default rules.
    if (d.Severity == DiagnosticSeverity::Error) return rules;
  }
  const std::u16string_view source = document.Source->Text();
  for (const auto& top : document.Nodes) {
    if (!top->IsElement()) continue;
    for (const auto& node : static_cast<const MarkupElement&>(*top).Children) {
      if (!node->IsElement()) continue;
      const auto& statement = static_cast<const MarkupElement&>(*node);
      // A declaration with an element nested inside it counts as a block and is refused, whatever
      // its name.
      const bool block = std::any_of(statement.Children.begin(), statement.Children.end(),
                                     [](const auto& child) { return child->IsElement(); });
      const std::u16string& name = statement.Name;
      if (block || (name != u"Lint" && name != u"Format" && name != u"Style")) {
        Invalid(rules, statement.NameSpan,
                u"Write a Lint(...), Format(...) or Style(...) declaration. Rule files contain "
                u"declarations only.");
        continue;
      }
      // Style leaves before the loop below because its values may be numbers or true/false, while
      // that loop accepts quoted text alone.
      if (name == u"Style") {
        ReadStyle(rules, source, statement);
        continue;
      }
      Literals literals;
      for (const MarkupAttribute& argument : statement.Attributes) {
        Literal literal = ReadLiteral(source, argument);
        if (literal.Kind != Literal::Kind::Text) {
          Invalid(rules, argument.Span,
                  u"Write a quoted literal for '" + argument.Name +
                      u"', or a supported one-argument rule function where allowed.");
          // The argument is reported and dropped, but the declaration is still tried. Without a
          // required argument it is reported a second time; without an optional one such as
          // severity it is added.
          continue;
        }
        literals[argument.Name] = std::move(literal.Text);
      }
      if (name == u"Lint") {
        AddLint(rules, statement, literals);
      } else {
        AddFormat(rules, statement, literals);
      }
    }
  }
  return rules;
}

const DocumentRules& DocumentRules::Base() {
  // Built on the first call; the language makes other threads wait for that to finish. If the
  // lambda throws, the next call tries again.
  static const DocumentRules base = [] {
    auto source = std::make_shared<const Syntax::SourceText>(std::u16string(kBase));
    DocumentRules rules = Parse(Syntax::CodeParser::Parse(source));
    if (const Diagnostic* error = rules.Error()) {
      throw std::logic_error("The built-in Wendril formatting style is invalid: " +
                             Syntax::Utf8::Encode(error->Message));
    }
    return rules;
  }();
  return base;
}

// A rules file that exists replaces the built-in rules as a whole, even when it has errors: those
// travel in Diagnostics for Check to report.
std::shared_ptr<const DocumentRules> DocumentRules::ForProject(
    const std::optional<std::u16string>& folder, const Core::IFileSystem* files) {
  // The built-in rules live for the whole process; the pointer only borrows them.
  std::shared_ptr<const DocumentRules> base(&Base(), [](const DocumentRules*) {});
  if (!folder) return base;
  const Core::IFileSystem& disk = files ? *files : Core::HostServices::Files();
  std::u16string path = *folder;
  // An empty folder gets no slash, which would turn the name into a path from the root.
  if (!path.empty() && path.back() != u'/') path += u'/';
  path += kFileName;
  if (!disk.FileExists(path)) return base;
  auto rules = std::make_shared<DocumentRules>();
  try {
    // A failed read throws before the assignment, so the handler adds its error to rules that are
    // still at their defaults.
    auto source = std::make_shared<const Syntax::SourceText>(disk.ReadText(path));
    *rules = Parse(Syntax::CodeParser::Parse(source));
  } catch (const std::exception&) {
    Invalid(*rules, {0, 0}, u"Could not read wendril.rules.wendril.");
  }
  return rules;
}

// Gives the first error in order. The pointer leads into Diagnostics, so it holds only while this
// object lives and that list is unchanged.
const Diagnostic* DocumentRules::Error() const {
  for (const Diagnostic& d : Diagnostics) {
    if (d.Severity == DiagnosticSeverity::Error) return &d;
  }
  return nullptr;
}

std::unique_ptr<DocumentAnalysis> DocumentRules::Analyze(std::u16string text,
                                                         std::optional<std::u16string> path) {
  auto source = std::make_shared<const Syntax::SourceText>(std::move(text));
  auto markup = std::make_shared<Syntax::MarkupDocument>(Syntax::CodeParser::Parse(source));
  DocumentRules rules = Parse(*markup);
  auto analysis = std::make_unique<DocumentAnalysis>(source, std::move(path), 0, markup);
  // Replacing the list loses no parser messages, because Parse began by copying them into
  // rules.Diagnostics.
  analysis->Diagnostics = std::move(rules.Diagnostics);
  return analysis;
}

std::optional<std::u16string> DocumentRules::LintMessage(const LintRule& rule,
                                                         const MarkupElement& element,
                                                         bool ignore_case) const {
  if (!rule.Attribute) return std::nullopt;
  const bool present =
      std::any_of(element.Attributes.begin(), element.Attributes.end(), [&](const auto& a) {
        return ignore_case ? Syntax::TextCase::EqualsIgnoringCase(a.Name, *rule.Attribute)
                           : a.Name == *rule.Attribute;
      });
  // With Forbid set, a present attribute is the offence; without it, an absent one is. For
  // missing_attribute "alt", an element that has alt gives present true against Forbid false, so
  // nothing is reported.
  if (present == rule.Forbid) return rule.Message;
  return std::nullopt;
}

void DocumentRules::Check(DocumentAnalysis& analysis) const {
  if (const Diagnostic* error = Error()) {
    // The error belongs to another file, so it sits at the start of this document with the file
    // name in front of its message. Its own code is kept.
    analysis.Diagnostics.emplace_back(TextSpan{0, 0}, DiagnosticSeverity::Error, error->Code,
                                      u"wendril.rules.wendril: " + error->Message);
    return;
  }
  if (Lints.empty() || !analysis.Markup) return;
  // Decides how names compare: any letter case when Kind isn't 0, exactly when it is 0. The same
  // flag goes to LintMessage, so element and attribute names follow one rule.
  const bool page = analysis.Kind != 0;
  for (const MarkupElement* element : analysis.Markup->DescendantElements()) {
    for (const LintRule& rule : Lints) {
      const bool named = page ? Syntax::TextCase::EqualsIgnoringCase(rule.Element, element->Name)
                              : rule.Element == element->Name;
      if (!named) continue;
      if (std::optional<std::u16string> message = LintMessage(rule, *element, page)) {
        analysis.Diagnostics.emplace_back(element->NameSpan, rule.Severity, rule.Code, *message);
      }
    }
  }
}

}  // namespace Wendril::Language
