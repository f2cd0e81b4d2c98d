// Methods on values: `$x->name(...)` and `$x |> name(...)` resolved on the
// receiver's inferred shape, first against what the script declares, then
// against the catalogue. Only a receiver whose kind is plainly known is
// judged: a vague or record-like shape may have members the checker can't see
// (but the user fields a method of the users names are checked on any receiver).
#include <algorithm>
#include <initializer_list>
#include <string>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/CallLabel.h"
#include "Wendril.Language/Analysis/NativeTypeCache.h"
#include "Wendril.Language/Analysis/WrittenArguments.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/RetiredMembers.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

std::u16string Number(int32_t n) { return Utf8::Decode(std::to_string(n)); }

// Between the parts of an accepted-methods key.
constexpr char16_t kKeySeparator = u'\x1f';

// Whether the key holds `part` from `at`, which the caller knows is in range: the
// parts are short names, compared in line.
bool PartAt(std::u16string_view key, std::size_t at, std::u16string_view part) {
  const char16_t* kept = key.data() + at;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (kept[i] != part[i]) return false;
  }
  return true;
}

// Kinds of values whose methods are all the catalogue's: a call of anything
// else on them fails at run time.
// A list's items of a native type bring that type's own list methods.
// Asked for every method call: a few names, compared as views.
bool OneOf(std::u16string_view type, std::initializer_list<std::u16string_view> names) {
  return std::find(names.begin(), names.end(), type) != names.end();
}

// The list of names isn't enough on its own: a shape that carries a name, an instance or a
// declaration is refused even when its type is one of these, since it may have members of its own.
// CheckMethod and CheckMethodReadAsField both stop here for such receivers, so widening this list
// widens what gets reported.
bool PlainKind(const TypeShape& shape) {
  if (shape.Name || shape.Instance || shape.Declaration ||
      !OneOf(shape.Type(), {u"string"sv, u"number"sv, u"bool"sv, u"list"sv, u"date"sv,
                            u"duration"sv, u"database"sv})) {
    return false;
  }
  // A list is judged by its items as well. With no known item it still counts as plain, but a list
  // of dates doesn't, though a single date does: `date` is missing from the item names below.
  if (shape.Type() != u"list"sv) return true;
  const TypeShape* item = shape.Element();
  return !item || (!item->Name && OneOf(item->Type(), {u"string"sv, u"number"sv, u"bool"sv,
                                                       u"any"sv, u"map"sv, u"list"sv}));
}

}  // namespace

// Judges one method call in a fixed order: a method the script declares for this receiver, then
// any script method of that name, then the catalogue. The first that applies ends the check, so a
// script's own method is never measured against a catalogue method of the same name. A negative
// `count` means the arguments can't be judged: the name is still resolved and reported on, but
// every check of arguments is skipped.
void Analyzer::CheckMethod(std::u16string_view name, TextSpan name_span, TypeShape* receiver,
                           int32_t count, bool piped, const NodeList<ArgumentNode>& arguments,
                           const ExpressionRegion& region, Analysis::Scope& scope) {
  if (!reports_) return;
  if (name.empty() || name == u"call"sv || !receiver || FaultsHandled()) return;
  const std::u16string_view prefix = piped ? u"|> "sv : u"->"sv;
  const CallLabel call_label(prefix, name);
  const std::u16string_view label = call_label.View();
  const WrittenArguments given(arguments);
  const WrittenArguments::List& written = given.Nodes();
  if (Symbol* declared = analysis_->DeclaredMethod(receiver, name)) {
    // Recorded before any of the returns below, so the use of the method is known even when its
    // arguments aren't checked.
    analysis_->AddReference({declared, false, false, false, name_span, false});
    if (count >= 0) CheckPatternGroup(*declared, arguments, region, name_span);
    // Only a method written as a `fn` lists all its parameters; a model's
    // record methods and the like are the run's to bind.
    if (count < 0 || !declared->Element || !ElementNamed(*declared->Element, u"fn")) return;
    if (!declared->SourcePath() &&
        CheckNamedArguments(label, written, 0, SlotsOf(*declared, scope), region, name_span)) {
      return;
    }
    // One named argument is enough to leave the count alone, as the total no longer tells which
    // parameters were filled by position.
    for (const ArgumentNode* argument : arguments) {
      if (argument->Name) return;
    }
    const int32_t required = declared->RequiredParameterCount();
    const auto total = static_cast<int32_t>(declared->Parameters.size());
    if (required <= count && count <= total) return;
    // A parameter whose name ends in `...` takes a varying number of arguments, so the call isn't
    // counted at all, not even against the required minimum.
    for (const FunctionParameter& parameter : declared->Parameters) {
      if (parameter.Name.ends_with(u"...")) return;
    }
    // With 1 required of 3 parameters and 4 arguments given, this reads "takes 1 to 3 arguments,
    // but 4 were given."; with 2 of 2 required it is just "2".
    const std::u16string n =
        required == total ? Number(total) : Number(required) + u" to " + Number(total);
    Report(name_span, DiagnosticSeverity::Error, u"WD5004",
           Wording::Format(label, u" takes ", n, total == 1 ? u" argument" : u" arguments",
                           u", but ", Number(count), count == 1 ? u" was" : u" were", u" given."));
    return;
  }
  // The script has a method of this name, but it wasn't found for this receiver. The name alone is
  // enough to stay silent, since the call may still reach that method when it runs.
  if (ScriptMethodNamed(name)) return;
  const ReceiverFacts facts = receiver->Facts();
  // Catalogue lookups go by this type, which inference picks for the method name, while PlainKind
  // and the retired members go by the receiver's own type.
  const std::u16string type = Inference().ReceiverType(name, receiver);
  // The fields a method of the users (->update) names are the users model's, whatever kind
  // of value it is called on.
  if (count >= 0 && std::any_of(written.begin(), written.end(),
                                [](const ArgumentNode* argument) { return argument->Name; })) {
    // Only the first method with a user fields parameter is checked, so several overloads don't
    // report the same field twice. This has to stay before the PlainKind test, or calls on vague
    // receivers would lose the check.
    for (const CallableInfo* method : catalog_.GetMethods(name, type, &facts)) {
      if (!UserFieldsParameter(method)) continue;
      CheckUserFields(*method, written, region);
      break;
    }
  }
  if (!PlainKind(*receiver)) return;
  const std::vector<const CallableInfo*>& accepted = AcceptedMethods(name, type, facts);
  if (accepted.empty()) {
    // A piped call skips the advice about fields and retired members, whose messages and fixes are
    // written for `->`.
    if (!piped && FieldOrRetired(name, name_span, *receiver, type)) return;
    // Nothing accepted the receiver, so anything found here is a method of that name that belongs
    // to other receivers. That gets its own message instead of "Unknown method".
    const std::vector<const CallableInfo*> elsewhere = catalog_.GetMethods(name, type, &facts);
    if (!elsewhere.empty()) {
      // A list of items not known may be a list of a native type, with its own methods.
      const TypeShape* item = receiver->Element();
      if (receiver->Type() == u"list"sv && (!item || item->Type() == u"any"sv)) return;
      return ReportOtherReceiver(name, name_span, *receiver, type, prefix, elsewhere);
    }
    // Views: the catalogue outlives the search.
    std::vector<std::u16string_view> names;
    for (const CallableInfo* method : catalog_.MethodsFor(type, &facts)) {
      names.push_back(method->Name);
    }
    // The candidates are only the methods listed for this type, so a suggestion is never a method
    // known just for some other kind of value.
    std::optional<std::u16string> closest = Spelling::Closest(name, names);
    std::u16string message = u"Unknown method " + std::u16string(label) + u".";
    std::vector<QuickFix> fixes;
    if (closest) {
      message += u" Did you mean " + std::u16string(prefix) + *closest + u"()?";
      fixes.push_back(QuickFix::Replace(u"Change to " + *closest, name_span, *closest));
    }
    Report(name_span, DiagnosticSeverity::Error, u"WD5003", Wording::Prose(message),
           std::move(fixes));
    return;
  }
  // The first accepted overload speaks for them all. This comes before the return on a negative
  // count, so a deprecated name is reported even when its arguments can't be judged; they are then
  // passed as null.
  ReportDeprecatedCall(*accepted.front(), label, name_span, count < 0 ? nullptr : &written, 0,
                       region);
  if (count < 0) return;
  // Lent to the argument check through a member for the length of this one call. It must be
  // cleared straight after, before any return, or a later check would see the receiver of a call
  // already finished.
  call_receiver_ = receiver;
  const bool examined = CheckNamedArguments(
      label, written, 0, MethodSlots(accepted, receiver && receiver->Type() != u"any"sv), region,
      name_span);
  call_receiver_ = nullptr;
  if (examined) return;
  for (const ArgumentNode* argument : arguments) {
    if (argument->Name) return;
  }
  // One overload whose range holds the count settles the call, and the labels gathered so far are
  // dropped. Otherwise each label is kept once, in catalogue order, and joined with " or " for the
  // message.
  std::vector<std::u16string> labels;
  for (const CallableInfo* method : accepted) {
    if (method->MinArgs() <= count && count <= method->MaxArgs()) return;
    for (const std::u16string& one : method->Labels()) {
      if (std::find(labels.begin(), labels.end(), one) == labels.end()) labels.push_back(one);
    }
  }
  // With no labels there is no usage to offer, so the wrong count goes unreported.
  if (labels.empty()) return;
  std::u16string joined;
  for (const std::u16string& one : labels) joined += (joined.empty() ? u"" : u" or ") + one;
  Report(name_span, DiagnosticSeverity::Error, u"WD5004",
         Wording::Format(label, u" doesn't take ", Number(count),
                         count == 1 ? u" argument" : u" arguments", u". Use ", joined, u"."));
}

// Gives the catalogue methods of this name that accept the receiver, from a cache kept on the
// analyzer. The key holds the name, the type and four facts of the receiver; a fact that can
// change the answer has to be in the key, or one receiver would be given the methods of another.
// The result is a reference into the cache, not a copy.
const std::vector<const CallableInfo*>& Analyzer::AcceptedMethods(std::u16string_view name,
                                                                  const std::u16string& type,
                                                                  const ReceiverFacts& facts) {
  // Built in place: asked for every method call, the key is made without temporaries.
  const std::u16string_view item = facts.ItemType ? std::u16string_view(*facts.ItemType) : u"";
  const std::u16string_view declared =
      facts.DeclaredType ? std::u16string_view(*facts.DeclaredType) : u"";
  // The last question's key is kept: the same question again is answered from it,
  // part by part, before any key is made or hashed.
  std::u16string& key = accepted_key_;
  const char16_t number = facts.ReadsAsNumber ? u'n' : u'-';
  const char16_t error = facts.IsError ? u'e' : u'-';
  // The 5 are three separators and two flags. For `trim` on `string` with no item or declared type
  // the size is 4 + 6 + 5 = 15, the type starts at 5, the item at 12, the declared type at 13, and
  // the flags sit at 13 and 14.
  const std::size_t size = name.size() + type.size() + item.size() + declared.size() + 5;
  // The size is compared before any character is read: once it matches, every position worked out
  // below lies inside the key, which PartAt relies on. The order of these tests therefore matters.
  if (accepted_last_ && key.size() == size && key[size - 2] == number && key[size - 1] == error) {
    const std::size_t type_at = name.size() + 1;
    const std::size_t item_at = type_at + type.size() + 1;
    const std::size_t declared_at = item_at + item.size() + 1;
    if (key[type_at - 1] == kKeySeparator && key[item_at - 1] == kKeySeparator &&
        key[declared_at - 1] == kKeySeparator && PartAt(key, 0, name) &&
        PartAt(key, type_at, type) && PartAt(key, item_at, item) &&
        PartAt(key, declared_at, declared)) {
      return *accepted_last_;
    }
  }
  key.clear();
  key.append(name).append(1, kKeySeparator).append(type).append(1, kKeySeparator).append(item);
  key.append(1, kKeySeparator).append(declared);
  key.append(1, number).append(1, error);
  // An empty answer is stored too, so a name that no method fits is looked up in the catalogue
  // only once per key.
  auto [entry, added] = accepted_methods_.try_emplace(key);
  if (added) {
    // The catalogue's search by name is wider than what the receiver takes; AcceptsMethod makes
    // the final choice.
    for (const CallableInfo* method : catalog_.GetMethods(name, type, &facts)) {
      if (WType::AcceptsMethod(method->ReceiverType, name, type, &facts)) {
        entry->second.push_back(method);
      }
    }
  }
  accepted_last_ = &entry->second;
  return entry->second;
}

// A native type supplies its own article. Any other goes by its first letter, not its sound:
// `order` gives "an order", and an empty type gives "a " with nothing after it.
std::u16string Analyzer::Article(std::u16string_view type) {
  if (NativeTypePtr native = NativeTypeCache::Get(type)) return native->WithArticle();
  const char16_t first = type.empty() ? u' ' : type[0];
  const bool vowel = first == u'a' || first == u'e' || first == u'i' || first == u'o' ||
                     first == u'u' || first == u'A' || first == u'E' || first == u'I' ||
                     first == u'O' || first == u'U';
  return (vowel ? u"an " : u"a ") + std::u16string(type);
}

// Builds the edit that turns a call without arguments into a field read, working on the source
// text around the name. In `$x->size()` the name spans 4 to 8; the walk back finds the arrow at 2
// and the walk forward the closing bracket at 9, so 2 to 10 is replaced by `.size`, giving
// `$x.size`. Blanks between the parts are passed over and replaced along with them.
std::optional<TextChange> Analyzer::CallToField(TextSpan name_span,
                                                std::u16string_view name) const {
  const std::u16string& text = source_->Text();
  const auto size = static_cast<int32_t>(text.size());
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  int32_t start = name_span.Start - 1;
  while (start >= 0 && blank(text[start])) --start;
  // The test for `start < 1` comes first because the arrow needs two characters, and `start - 1`
  // is read next.
  if (start < 1 || text[start] != u'>' || text[start - 1] != u'-') return std::nullopt;
  int32_t end = name_span.End();
  while (end < size && blank(text[end])) ++end;
  if (end >= size || text[end] != u'(') return std::nullopt;
  ++end;
  while (end < size && blank(text[end])) ++end;
  // Anything but blanks between the brackets is an argument, which a field read would lose, so no
  // edit is offered.
  if (end >= size || text[end] != u')') return std::nullopt;
  TextChange change;
  change.Span = TextSpan::FromBounds(start - 1, end + 1);
  change.NewText = u"." + std::u16string(name);
  return change;
}

// Explains a method name that was retired or is really a field. True means a report was made and
// CheckMethod must stop, or the same name would also be called unknown. Retired members come
// first, so their advice wins over a field of the same name.
bool Analyzer::FieldOrRetired(std::u16string_view name, TextSpan name_span,
                              const TypeShape& receiver, std::u16string_view type) {
  if (const RetiredInfo* retired = RetiredMembers::Method(receiver.Type(), name)) {
    std::vector<QuickFix> fixes;
    const std::u16string replacement = retired->NewName.value_or(u"");
    // The form of the new name picks the fix: one with a bracket rewrites the call, one starting
    // with a dot becomes a field read, and a bare name replaces only the old name and keeps the
    // arguments. With no new name the report carries no fix.
    if (replacement.find(u'(') != std::u16string::npos) {
      if (std::optional<QuickFix> fix = RetiredCallFix(name_span, replacement)) {
        fixes.push_back(std::move(*fix));
      }
    } else if (replacement.starts_with(u'.')) {
      // The dot is cut off because CallToField puts its own in front.
      if (std::optional<TextChange> change = CallToField(name_span, replacement.substr(1))) {
        fixes.push_back(QuickFix(u"Change to " + replacement, {std::move(*change)}));
      }
    } else if (!replacement.empty()) {
      fixes.push_back(QuickFix::Replace(u"Change to " + replacement, name_span, replacement));
    }
    Report(name_span, DiagnosticSeverity::Error, u"WD5003",
           Wording::Prose(u"->" + std::u16string(name) + u"() is no longer part of Wendril. " +
                          retired->Replacement),
           std::move(fixes));
    return true;
  }
  const Catalog::ValueFieldInfo* field = catalog_.GetField(type, name);
  if (!field) return false;
  std::vector<QuickFix> fixes;
  if (std::optional<TextChange> change = CallToField(name_span, name)) {
    QuickFix fix;
    fix.Title = u"Change to ." + std::u16string(name);
    fix.Changes.push_back(std::move(*change));
    fixes.push_back(std::move(fix));
  }
  Report(name_span, DiagnosticSeverity::Error, u"WD5003",
         Wording::Prose(std::u16string(name) + u" is a field of " + Article(field->ReceiverType) +
                        u", not a method. Read it with a dot and no brackets: ." +
                        std::u16string(name)),
         std::move(fixes));
  return true;
}

// The reverse of FieldOrRetired: a method read with a dot, as in `$x.trim`. It warns only when the
// receiver is plainly known, neither its shape nor the catalogue has such a field, and a catalogue
// method of that name accepts it.
void Analyzer::CheckMethodReadAsField(const MemberNode& member, const ExpressionRegion& region) {
  if (member.Name.empty() || FaultsHandled()) return;
  TypeShape* shape = Infer(member.Target, region);
  if (!PlainKind(*shape) || shape->Fields.Contains(member.Name)) return;
  const std::u16string& type = shape->Type();
  const Catalog::LanguageCatalog::FieldTable& fields = catalog_.FieldsOf(type);
  // A type with no catalogued fields gives nothing to compare the name with, so it is left alone.
  if (fields.empty()) return;
  for (const Catalog::ValueFieldInfo* field : fields) {
    if (field->Name == member.Name) return;
  }
  const ReceiverFacts facts = shape->Facts();
  bool works = false;
  for (const CallableInfo* method : catalog_.GetMethods(member.Name, type, &facts)) {
    works = works || WType::AcceptsMethod(method->ReceiverType, member.Name, type, &facts);
  }
  if (!works) return;
  const TextSpan name_span = region.ToSource(member.NameSpan);
  const std::u16string_view value = region.Source.Value();
  // Walks back from the name to its dot so the fix replaces both. In `$x.trim` the name starts at
  // 3 and the dot is at 2, which gives `$x->trim()`. The search runs in decoded text, and the
  // dot's position is mapped to the source only afterwards.
  int32_t dot = member.NameSpan.Start - 1;
  while (dot >= 0 && dot < static_cast<int32_t>(value.size()) && value[dot] != u'.') --dot;
  const TextSpan span =
      dot >= 0 ? TextSpan::FromBounds(region.ToSource(dot), name_span.End()) : name_span;
  const std::u16string name(member.Name);
  std::vector<QuickFix> fixes;
  // A null-safe read gets the warning without a fix, because the plain `->` written here would
  // drop the null check.
  if (!member.NullSafe)
    fixes.push_back(QuickFix::Replace(u"Change to ->" + name + u"()", span, u"->" + name + u"()"));
  Report(span, DiagnosticSeverity::Warning, u"WD5010",
         Wording::Prose(name + u" is a method of " + Article(type) +
                        u", not a field. Call it with ->" + name + u"()."),
         std::move(fixes));
}

// Asks by name alone, whatever receiver the method was declared for. The extension methods are
// searched on each call; the names declared in the markup come from a set filled on first use.
bool Analyzer::ScriptMethodNamed(std::u16string_view name) {
  for (const auto& [receiver, table] : analysis_->ExtensionMethods) {
    if (table.Contains(name)) return true;
  }
  if (!script_methods_) {
    // The methods of the document's declarations, read once per run.
    script_methods_.emplace();
    // A stack of its own replaces recursion, so deeply nested markup doesn't deepen the call
    // stack. The order of the visit doesn't matter, as only a set of names comes out.
    std::vector<const MarkupElement*> pending;
    for (const auto& node : analysis_->Markup->Nodes) {
      if (const MarkupElement* element = AsElement(node.get())) pending.push_back(element);
    }
    while (!pending.empty()) {
      const MarkupElement* element = pending.back();
      pending.pop_back();
      // Only a `fn` inside a declaration is a method. Children are visited either way, since
      // declarations can sit at any depth.
      if (element->Name == u"fn"sv && IsInsideDeclaration(*element)) {
        if (const std::u16string_view* written = element->GetAttributeValue(u"name")) {
          std::u16string_view trimmed = *written;
          while (!trimmed.empty() && trimmed.front() == u' ') trimmed.remove_prefix(1);
          while (!trimmed.empty() && trimmed.back() == u' ') trimmed.remove_suffix(1);
          script_methods_->emplace(trimmed);
        }
      }
      for (const auto& child : element->Children) {
        if (const MarkupElement* inner = AsElement(child.get())) pending.push_back(inner);
      }
    }
  }
  // Most documents declare no methods: then no name is made to ask.
  return !script_methods_->empty() && script_methods_->count(std::u16string(name)) > 0;
}

}  // namespace Wendril::Language
