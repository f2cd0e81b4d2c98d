// Methods a type inherits from its bases: two bases bringing different
// methods of one name is an ambiguity the type must settle, and every
// inherited method is offered as an override stub. A model's hooks take no
// parameters, and each hook it lacks is offered as a stub too.
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Models/ModelHooks.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// A missing attribute and one holding only whitespace both come back empty, so callers have one
// case to test.
std::u16string TrimmedValue(const MarkupElement& element, std::u16string_view name) {
  const std::u16string_view* value = element.GetAttributeValue(name);
  return value ? std::u16string(Trimming::Trim(*value)) : std::u16string();
}

bool IsBlankText(std::u16string_view text) { return Trimming::Trim(text).empty(); }

}  // namespace

std::u16string Analyzer::MemberStub::ToString() const {
  return u"MemberStub { Name = " + Name + u", Params = " + Params.value_or(u"") + u", Comment = " +
         Comment + u" }";
}

// Looks at direct children only, in source order; a fn nested deeper isn't counted. The pointers
// are borrowed from the markup tree.
std::vector<const MarkupElement*> Analyzer::FnChildren(const MarkupElement& element) const {
  std::vector<const MarkupElement*> out;
  for (const MarkupElement* child : element.ChildElements()) {
    if (ElementNamed(*child, u"fn")) out.push_back(child);
  }
  return out;
}

// Walks depth first: the element's own methods, then those of its bases in written order, and the
// first method of a name hides later ones. The visited set is shared by the whole recursion, which
// ends a cycle of bases and lets a base reached twice add its methods once. With A taking B and C,
// both taking D, D's methods arrive through B and the visit through C finds nothing more.
std::vector<std::pair<std::u16string, const MarkupElement*>> Analyzer::MethodsOf(
    const MarkupElement& element, std::unordered_set<const MarkupElement*>& visited) {
  std::vector<std::pair<std::u16string, const MarkupElement*>> out;
  if (!visited.insert(&element).second) return out;
  std::unordered_set<std::u16string> seen;
  for (const MarkupElement* fn : FnChildren(element)) {
    std::u16string name = TrimmedValue(*fn, u"name");
    if (!name.empty() && seen.insert(name).second) out.emplace_back(std::move(name), fn);
  }
  for (const std::u16string& base : WithNames(element)) {
    const MarkupElement* declaring = TypeElementNamed(TypeInference::WithoutTypeArguments(base));
    if (!declaring) continue;
    for (auto& entry : MethodsOf(*declaring, visited)) {
      // The set copies the name before the entry is moved out; moving first would leave nothing to
      // compare later names with.
      if (seen.insert(entry.first).second) out.push_back(std::move(entry));
    }
  }
  return out;
}

// An offset past the end is pulled back to the end of the text. The walk then goes back to the
// line's start and takes its leading spaces and tabs.
std::u16string Analyzer::LineIndent(std::u16string_view text, int32_t offset) {
  std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(offset), text.size());
  while (start > 0 && text[start - 1] != u'\n') --start;
  std::size_t end = start;
  while (end < text.size() && (text[end] == u' ' || text[end] == u'\t')) ++end;
  return std::u16string(text.substr(start, end - start));
}

// Builds one edit that adds all the stubs, without applying it; nullopt means it found no place
// for them. The edit opens up a self-closing tag, gives a code element a body, or inserts at the
// end of the element's content.
std::optional<TextChange> Analyzer::AddMembersChange(const MarkupElement& element,
                                                     const std::vector<MemberStub>& stubs) {
  const std::u16string_view text = source_->Text();
  const int32_t start = element.Span.Start;
  const int32_t length = element.Span.Length;
  // An empty span, or one past the end of the text, has no source to edit, and taking a substring
  // from beyond the end would throw.
  if (length == 0 || static_cast<int32_t>(text.size()) < start + length) return std::nullopt;
  const std::u16string indent = LineIndent(text, start);
  const std::u16string member = indent + u"  ";
  const bool code = IsCode();
  std::u16string members;
  for (const MemberStub& stub : stubs) {
    const std::u16string params = stub.Params.value_or(u"");
    if (code) {
      members += member + u"fn " + stub.Name + u"(" + params + u") {\n" + member + u"  // " +
                 stub.Comment + u"\n" + member + u"}\n";
    } else {
      members += member + u"<fn name=\"" + stub.Name + u"\"" +
                 (params.empty() ? std::u16string() : u" params=\"" + params + u"\"") + u">\n" +
                 member + u"  <!-- " + stub.Comment + u" -->\n" + member + u"</fn>\n";
    }
  }
  bool empty = true;
  for (const auto& child : element.Children) {
    const MarkupText* child_text = AsText(child.get());
    if (!child_text || !child_text->IsWhitespace()) empty = false;
  }
  const std::u16string_view own = text.substr(start, length);
  // A markup element written as a tag pair has room between its tags even when empty, so it goes
  // on to the content insertion below.
  if ((!code && element.IsSelfClosing) || (code && empty)) {
    if (!code) {
      // Searching from the back finds the tag's own end even when an attribute holds the same two
      // characters. Blanks before it go too: with the slash at offset 15 and one blank at 14,
      // three characters from 14 are replaced.
      const std::size_t close = own.rfind(u"/>");
      if (close == std::u16string_view::npos) return std::nullopt;
      std::size_t from = close;
      while (from > 0 && own[from - 1] == u' ') --from;
      return TextChange{
          TextSpan(start + static_cast<int32_t>(from), static_cast<int32_t>(close + 2 - from)),
          u">\n" + members + indent + u"</" + element.Name + u">"};
    }
    const std::u16string_view trimmed = Trimming::TrimEnd(own);
    const int32_t end = start + static_cast<int32_t>(trimmed.size());
    // The length leaves out both braces: "type A { }" has ten characters and its brace at 7, so 10
    // - 7 - 2 = 1 character is tested, the blank.
    if (trimmed.ends_with(u'}')) {
      const std::size_t open = trimmed.rfind(u'{');
      if (open != std::u16string_view::npos &&
          IsBlankText(trimmed.substr(open + 1, trimmed.size() - open - 2))) {
        const int32_t from = start + static_cast<int32_t>(open);
        return TextChange{TextSpan(from, end - from), u"{\n" + members + indent + u"}"};
      }
    }
    return TextChange{TextSpan(end, 0), u" {\n" + members + indent + u"}"};
  }
  const TextSpan content = element.ContentSpan;
  if (static_cast<int32_t>(text.size()) < content.End()) return std::nullopt;
  const std::u16string_view inside = text.substr(content.Start, content.Length);
  const std::u16string gap = IsBlankText(inside) ? u"" : u"\n";
  const std::size_t line = inside.rfind(u'\n');
  const std::u16string_view last =
      line == std::u16string_view::npos ? inside : inside.substr(line + 1);
  // When the closing tag stands on a line of its own, the stubs go in at the start of that line
  // and the tag keeps its indent. Otherwise the edit has to bring its own line break and indent
  // for the tag.
  if (line != std::u16string_view::npos && IsBlankText(last)) {
    return TextChange{TextSpan(content.Start + static_cast<int32_t>(line) + 1, 0), gap + members};
  }
  return TextChange{TextSpan(content.End(), 0), u"\n" + gap + members + indent};
}

// Span and title together identify an action: a second offer with both the same is dropped, even
// if its edit differs.
void Analyzer::Offer(TextSpan span, QuickFix fix) {
  for (const CodeAction& action : analysis_->CodeActions) {
    if (action.Span == span && action.Fix.Title == fix.Title) return;
  }
  analysis_->CodeActions.push_back({std::move(fix), span});
}

TextSpan Analyzer::HeadSpan(const MarkupElement& element) {
  return element.StartTagSpan.Length > 0 ? element.StartTagSpan : element.Span;
}

// Gathers one entry for each inherited name first and acts on them afterwards, because a conflict
// is known only once the later bases have been read. A name the type declares itself is left out,
// which is how a type settles an ambiguity.
void Analyzer::CheckInheritedMembers(const MarkupElement& element) {
  const std::vector<std::u16string> bases = WithNames(element);
  if (bases.empty()) return;
  const std::u16string type_name = TrimmedValue(element, u"name");
  std::unordered_set<std::u16string> own;
  for (const MarkupElement* fn : FnChildren(element)) {
    std::u16string name = TrimmedValue(*fn, u"name");
    if (!name.empty()) own.insert(std::move(name));
  }
  // Base is the direct base as the type writes it, even when the method comes from one of that
  // base's own bases.
  struct Provided {
    std::u16string Name;
    const MarkupElement* Fn;
    std::u16string Base;
    std::optional<std::u16string> Conflict;
  };
  std::vector<Provided> provided;
  for (const std::u16string& base : bases) {
    const MarkupElement* declaring = TypeElementNamed(TypeInference::WithoutTypeArguments(base));
    if (!declaring) continue;
    // The set starts afresh for each base. If B overrides a method of D and the type takes both B
    // and D, a shared set would skip D as already visited and miss the conflict.
    std::unordered_set<const MarkupElement*> visited;
    for (const auto& [name, fn] : MethodsOf(*declaring, visited)) {
      if (own.count(name)) continue;
      auto found = std::find_if(provided.begin(), provided.end(),
                                [&](const Provided& p) { return p.Name == name; });
      if (found == provided.end()) {
        provided.push_back({name, fn, base, std::nullopt});
      } else if (found->Fn != fn && !found->Conflict) {
        found->Conflict = found->Base + u" and " + base;
      }
    }
  }
  const MarkupAttribute* name_attribute = element.GetAttribute(u"name");
  const TextSpan name_span = name_attribute && name_attribute->Value
                                 ? TrimmedSpan(*name_attribute->Value)
                                 : element.NameSpan;
  for (const Provided& entry : provided) {
    const std::u16string params = TrimmedValue(*entry.Fn, u"params");
    const std::u16string comment = entry.Conflict ? *entry.Conflict + u" both have " + entry.Name +
                                                        u": write the one " + type_name + u" uses."
                                                  : u"Replaces " + entry.Base + u"'s " +
                                                        entry.Name + u" in " + type_name + u".";
    std::optional<TextChange> change = AddMembersChange(element, {{entry.Name, params, comment}});
    if (!change) continue;
    if (!entry.Conflict) {
      Offer(HeadSpan(element),
            QuickFix(u"Override fn " + entry.Name + u"(" + params + u") from " + entry.Base,
                     {*change}));
      continue;
    }
    // Override stubs are offered even when reports are off; the error and its fix are not.
    if (!reports_) continue;
    Report(
        name_span, DiagnosticSeverity::Error, u"WD4004",
        Wording::Format(type_name, u" gets the method '", entry.Name, u"' from ", *entry.Conflict,
                        u". Declare fn ", entry.Name, u" in ", type_name, u" to choose."),
        {QuickFix(u"Declare fn " + entry.Name + u" in " + type_name, {*change})});
  }
}

void Analyzer::CheckModelHooks(const MarkupElement& element) {
  std::unordered_set<std::u16string> declared;
  for (const MarkupElement* fn : FnChildren(element)) {
    const std::u16string name = TrimmedValue(*fn, u"name");
    if (!ModelHooks::IsHook(name)) continue;
    // A hook written with parameters still counts as declared, so it gets the error and not a
    // second stub.
    declared.insert(name);
    const MarkupAttribute* params = fn->GetAttribute(u"params");
    if (params && params->Value && !IsBlankText(params->Value->Value())) {
      Report(TrimmedSpan(*params->Value), DiagnosticSeverity::Error, u"WD5004",
             Wording::Format(u"fn ", name,
                             u"() is a model hook, and hooks take no parameters: the record's "
                             u"fields and $this are its variables."));
    }
  }
  for (const ModelHooks::Hook& hook : ModelHooks::All()) {
    const std::u16string name(hook.Name);
    if (declared.count(name)) continue;
    std::optional<TextChange> change =
        AddMembersChange(element, {{name, std::nullopt, std::u16string(hook.Description)}});
    if (!change) continue;
    Offer(HeadSpan(element),
          QuickFix(u"Add the " + name + u" hook: fn " + name + u"()", {*change}));
  }
}

}  // namespace Wendril::Language
