/*
 * Converts in up to two steps: Read turns text into data, and Write turns data into text of
 * another format. The three script methods differ only in how they fill a Request; Convert then
 * rejects options that don't fit together before either step runs. Write asks the writers that
 * packages registered first, and falls back to the built-in JSON, YAML and CSV when none of them
 * answers. That registry is shared by the whole process, kept sorted by priority and guarded by
 * one mutex.
 */
#include "Wendril.Core/Runtime/CorePackage/Conversions.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Natives/FencedFile.h"
#include "Wendril.Core/Runtime/Natives/JsonType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Services/Yaml.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/Csv.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

// Package and Format together act as the key: AddWriter drops an entry with the same pair before
// it adds the new one. A higher Priority is asked earlier.
struct WriterEntry {
  std::u16string Package;
  std::u16string Format;
  Conversions::Writer Write;
  std::int32_t Priority;
};

// The lock and the list are function-local statics, built on first use, so a registration made
// during static initialisation still finds them ready. Hold the lock for every use of Writers().
std::mutex& WritersLock() {
  static std::mutex lock;
  return lock;
}
std::vector<WriterEntry>& Writers() {
  static std::vector<WriterEntry> writers;
  return writers;
}

std::u16string Joined(const std::vector<std::u16string>& formats) {
  std::u16string out;
  for (const auto& f : formats) out += (out.empty() ? u"" : u", ") + f;
  return out;
}

// Strips spaces and the characters from tab to carriage return at both ends, then lowercases, so "
// JSON\n" becomes "json". Other Unicode spaces, such as U+00A0, stay and make the format name
// unknown.
std::u16string TrimLower(std::u16string_view text) {
  while (!text.empty() &&
         (text.front() == u' ' || (text.front() >= u'\t' && text.front() <= u'\r')))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || (text.back() >= u'\t' && text.back() <= u'\r')))
    text.remove_suffix(1);
  return Syntax::TextCase::ToLowerInvariant(text);
}

// The format at a position (or under its name), checked against the list; none when absent.
std::optional<std::u16string> Format(const CallContext& context, std::size_t position,
                                     std::u16string_view name, bool reading) {
  const Value* given = ArgSet(context, position, name);
  if (!given) return std::nullopt;
  const std::u16string text = TrimLower(Values::ToStr(*given));
  // The two lists differ: html can be written but not read, so from: html is refused here with the
  // readable formats listed.
  const auto& list = reading ? Conversions::From() : Conversions::To();
  if (std::find(list.begin(), list.end(), text) != list.end()) return text;
  throw WendrilException(u"'" + text + u"' isn't a format to " +
                             (reading ? u"read from" : u"write as") + u". Use " + Joined(list) +
                             u".",
                         u"Argument");
}

// What one call asks for, whichever method it came through. As and Headers point at the call's own
// arguments, so a Request must not outlive its CallContext. AsPosition is where `as` stands in the
// calling method: 3 for convert, 2 for from.
struct Request {
  std::optional<std::u16string> From, To;
  bool Header = true;
  const Value* As = nullptr;
  std::size_t AsPosition = 0;
  const Value* Headers = nullptr;
  bool Indented = false;
};

bool Present(const CallContext& context, std::size_t position, std::u16string_view name) {
  return context.Argument(position, name) != nullptr;
}

// Needs request.From to be set, which Convert checks before calling.
Value Read(CallContext& context, const Value& value, const Request& request) {
  const std::u16string& from = *request.From;
  // A native value's JSON is read where it stands (a json value's text can be very long).
  const auto* native = dynamic_cast<const NativeText*>(Values::Unwrap(value).Object());
  const bool in_place = native != nullptr && from == u"json";
  // The empty string is only a placeholder that passes the check below; the JSON branch then
  // parses the native value's own text instead. For the other formats a native value goes through
  // TextOf like the rest.
  const std::optional<std::u16string> text =
      in_place ? std::optional<std::u16string>(std::u16string()) : Conversions::TextOf(value);
  if (!text) {
    throw WendrilException(
        u"Only text can be read as " + from + u", but this is " + Values::Describe(value) + u".",
        u"Type");
  }
  Value data;
  if (from == u"json") {
    data = Values::ParseJson(in_place ? native->TextView() : std::u16string_view(*text));
  } else if (from == u"yaml") {
    data = Yaml::Parse(*text);
  } else if (from == u"csv") {
    data = Csv::ReadText(&context, *text, request.Header, true);
  } else {
    // Only markdown and latex get this far, since Format lets through nothing outside From(). A
    // format added to that list without a branch of its own would also end up here.
    data = FencedFile::Make(from, *text);
  }
  // The shape is applied to the parsed data, so with both from and to it is the mapped data that
  // gets written.
  if (request.As) data = Shapes::MapAsArgument(context, data, request.AsPosition, u"The data");
  return data;
}

// The text as a value of the native type of that name when the type exists and takes it.
Value AsNative(const std::u16string& text, std::u16string_view type) {
  // A missing type, an unset result and a WendrilException all end in the plain text below, so the
  // written text is not lost when the native type won't take it. Other exceptions pass through.
  if (NativeTypeRegistry::Get(type)) {
    try {
      Value native = NativeTypeRegistry::As(Value::Text(text), type);
      if (!native.IsUnset()) return native;
    } catch (const WendrilException&) {
    }
  }
  return Value::Text(text);
}

// Decides whether a package's writers apply to this call. A call without a module counts as
// importing every package.
bool Imports(const CallContext& context, std::u16string_view package) {
  if (!context.CallModule) return true;
  for (const WendrilPackage* p : context.CallModule->Packages) {
    if (p->Name == package) return true;
  }
  return false;
}

Value Write(CallContext& context, const Value& value_in, const Request& request) {
  const std::u16string& to = *request.To;
  std::vector<Conversions::Writer> writers;
  {
    // The matching writers are copied under the lock and run after it is released. A writer runs
    // code from other packages, and one that converted or registered in turn would block on this
    // mutex, which is not recursive. The copies keep the registry's priority order.
    std::lock_guard<std::mutex> hold(WritersLock());
    for (const WriterEntry& entry : Writers()) {
      if (entry.Format == to && Imports(context, entry.Package)) writers.push_back(entry.Write);
    }
  }
  for (const auto& writer : writers) {
    Value written = writer(context, value_in);
    // Null passes the value on to the next writer. As this loop runs before the built-in branches,
    // a package can take over json, yaml or csv as well. Writers get the value as it came in,
    // while the built-ins below work on the unwrapped one.
    if (!written.IsNull()) return written;
  }
  const Value& value = Values::Unwrap(value_in);
  if (to == u"json") {
    // Made from the written text itself, not from copies as another text's conversion is.
    int levels = 0;
    std::u16string text = Values::ToJson(value, request.Indented, levels);
    Value json = JsonType::FromWritten(text, levels);
    // When the JSON type gives back an unset value, the script still gets the written text as
    // plain text.
    return json.IsUnset() ? Value::Text(text) : json;
  }
  if (to == u"yaml") return Value::Text(Yaml::Write(value));
  if (to == u"csv") {
    if (!value.IsList()) {
      throw WendrilException(u"Only a list of rows can be written as csv, but this is " +
                                 Values::Describe(value) + u".",
                             u"Type");
    }
    Value headers;
    // A null headers argument counts as not given, and Csv::Write then receives a null value.
    // Otherwise each item is turned into text, so headers needn't be text values themselves.
    if (request.Headers && !request.Headers->IsNull()) {
      if (!Values::Unwrap(*request.Headers).IsList()) {
        throw WendrilException(Display(context) + u" needs a list as argument 5, but got " +
                                   Values::Describe(*request.Headers) + u".",
                               u"Error");
      }
      std::vector<Value> names;
      for (const Value& header : Items(*request.Headers)) {
        names.push_back(Values::ToStrValue(header));
      }
      headers = MakeList(std::move(names));
    }
    return AsNative(Csv::Write(&context, value, headers), u"csv");
  }
  // Only html, markdown and latex reach this point, and only when no writer has answered. All that
  // is left is to choose the error: text or a fenced document gets a hint about the package to
  // import, and other values are told that their type can't be written this way.
  const FencedFile* fenced = FencedFile::Of(value);
  if (to == u"html") {
    if (fenced || value.IsText()) {
      throw WendrilException(
          u"Import Wendril.Markdown (or Wendril.Document, which renders maths too) to write "
          u"Markdown as html: ->convert(from: markdown, to: html).",
          u"Type");
    }
    throw WendrilException(u"Only Markdown, LaTeX and documents can be written as html. This is " +
                               Values::Describe(value) + u".",
                           u"Type");
  }
  if (fenced) {
    throw WendrilException(u"Import Wendril.Document to write a document as " + to + u".", u"Type");
  }
  throw WendrilException(u"Only Markdown, LaTeX and documents can be written as " + to +
                             u". This is " + Values::Describe(value) + u".",
                         u"Type");
}

// Each option belongs to one format or direction, and using it elsewhere is an error rather than
// being ignored. For ->convert(from: csv, to: json), Read turns the text into rows and Write turns
// those rows into JSON.
Value Convert(CallContext& context, const Value& value, const Request& request) {
  if (!request.From && !request.To) {
    throw WendrilException(
        u"Say which format to convert from or to: ->convert(from: json), ->convert(to: csv), or "
        u"both.",
        u"Argument");
  }
  if (request.As && !request.From) {
    throw WendrilException(
        u"as: checks data that is read, so it goes with from: ->convert(from: json, as: Repo).",
        u"Argument");
  }
  // An empty optional is unequal to any text, so this also refuses `not header` when no from is
  // given. The headers and indented checks below work the same way for a missing to.
  if (!request.Header && request.From != u"csv") {
    throw WendrilException(
        u"`not header` says a csv has no header line, so it goes with from: csv.", u"Argument");
  }
  if (request.Headers && request.To != u"csv") {
    throw WendrilException(u"headers: picks the columns of csv, so it goes with to: csv.",
                           u"Argument");
  }
  if (request.Indented && request.To != u"json") {
    throw WendrilException(u"indented spreads json over lines, so it goes with to: json.",
                           u"Argument");
  }
  Value data = request.From ? Read(context, value, request) : value;
  return request.To ? Write(context, data, request) : data;
}

// The positions must stay in step with the parameter text in Register: from 0, to 1, header 2, as
// 3, headers 4, indented 5.
Value ConvertMethod(const Value& receiver, CallContext& context) {
  Request request;
  request.From = Format(context, 0, u"from", true);
  request.To = Format(context, 1, u"to", false);
  // Flag is asked only when the argument is there, so leaving it out keeps the Request's default
  // of true.
  if (Present(context, 2, u"header")) request.Header = Flag(context, 2, u"header");
  request.As = context.Argument(3, u"as");
  request.AsPosition = 3;
  request.Headers = context.Argument(4, u"headers");
  request.Indented = Flag(context, 5, u"indented");
  return Convert(context, receiver, request);
}

// To stays empty, so the result is the parsed data itself and not text.
Value FromMethod(const Value& receiver, CallContext& context) {
  Request request;
  request.From = Format(context, 0, u"type", true);
  if (Present(context, 1, u"header")) request.Header = Flag(context, 1, u"header");
  request.As = context.Argument(2, u"as");
  request.AsPosition = 2;
  return Convert(context, receiver, request);
}

// From stays empty, so the receiver goes straight to Write without being parsed, even when it is
// text.
Value ToMethod(const Value& receiver, CallContext& context) {
  Request request;
  request.To = Format(context, 0, u"type", false);
  request.Headers = context.Argument(1, u"headers");
  request.Indented = Flag(context, 2, u"indented");
  return Convert(context, receiver, request);
}

}  // namespace

// The order shows up in error messages and parameter texts. A format added here also needs
// handling in Read.
const std::vector<std::u16string>& Conversions::From() {
  static const std::vector<std::u16string> formats = {u"json", u"yaml", u"csv", u"markdown",
                                                      u"latex"};
  return formats;
}

const std::vector<std::u16string>& Conversions::To() {
  static const std::vector<std::u16string> formats = {u"json", u"yaml",     u"csv",
                                                      u"html", u"markdown", u"latex"};
  return formats;
}

// Builds the choices for a parameter text: json and yaml give 'json'|'yaml'.
std::u16string Conversions::Words(const std::vector<std::u16string>& formats) {
  std::u16string out;
  for (const auto& f : formats) out += (out.empty() ? u"'" : u"|'") + f + u"'";
  return out;
}

std::u16string Conversions::Display(std::u16string_view format) {
  if (format == u"markdown") return u"Markdown";
  if (format == u"latex") return u"LaTeX";
  return Syntax::TextCase::ToUpperInvariant(format);
}

void Conversions::AddWriter(std::u16string package, std::u16string format, Writer writer,
                            std::int32_t priority) {
  const auto& to = To();
  if (std::find(to.begin(), to.end(), format) == to.end()) {
    throw std::logic_error(Syntax::Utf8::Encode(
        format + u" isn't a format ->convert(to:) knows. Add it to Conversions.To."));
  }
  std::lock_guard<std::mutex> hold(WritersLock());
  auto& writers = Writers();
  // Registering again for the same package and format replaces the old writer instead of leaving
  // both. This has to come before the push below, which moves package and format away while the
  // lambda still compares against them.
  std::erase_if(writers,
                [&](const WriterEntry& e) { return e.Package == package && e.Format == format; });
  writers.push_back({std::move(package), std::move(format), std::move(writer), priority});
  // The sort is stable, so writers of equal priority are asked in the order they were added. With
  // 5 and 1 in the list, a new 5 lands between them.
  std::stable_sort(writers.begin(), writers.end(), [](const WriterEntry& a, const WriterEntry& b) {
    return a.Priority > b.Priority;
  });
}

// Tries the value's own text first, then its semantic text, then a `text` member and last a `body`
// member of a script object. A member that exists but isn't text is passed over. Numbers, null and
// other plain values give none, which Read reports as a type error.
std::optional<std::u16string> Conversions::TextOf(const Value& value_in) {
  const Value& value = Values::Unwrap(value_in);
  if (value.IsText()) return std::u16string(value.TextView());
  if (!value.IsHeap()) return std::nullopt;
  HeapObject* object = value.Object();
  if (ISemanticText* semantic = object->AsSemanticText()) return semantic->Text();
  if (IWObject* script_object = object->AsWObject()) {
    Value member;
    if (script_object->TryGetMember(u"text", member) && member.IsText()) {
      return std::u16string(member.TextView());
    }
    if (script_object->TryGetMember(u"body", member) && member.IsText()) {
      return std::u16string(member.TextView());
    }
  }
  return std::nullopt;
}

// The format choices are built from the same lists that Format checks against, so the declared
// parameters can't drift from what is accepted.
void Conversions::Register(PackageBuilder& builder) {
  const std::u16string from = Words(From()), to = Words(To());
  builder.Method(u"any", u"convert", ConvertMethod,
                 u"from?: " + from + u", to?: " + to +
                     u", header?: bool, as?: type, headers?: list, indented?: bool");
  builder.Method(u"any", u"from", FromMethod, u"type: " + from + u", header?: bool, as?: type");
  builder.Method(u"any", u"to", ToMethod, u"type: " + to + u", headers?: list, indented?: bool");
}

}  // namespace Wendril::Core
