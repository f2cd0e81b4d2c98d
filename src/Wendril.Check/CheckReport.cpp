// The JSON form of `wendril check --output json`: the whole document, one
// problem, and a fix's changes to other files.
#include <string>

#include "Wendril.Check/CheckCommand.h"
#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Check {

using Core::JsonWriter;
using Syntax::Diagnostic;

namespace {

// Adds four members to the object the caller has open. The end is the position just after the
// span: offset 4 with length 3 on the first line gives column 5 and end_column 8.
void Range(JsonWriter& json, const Syntax::SourceText& source, Syntax::TextSpan span) {
  Syntax::LinePosition start = source.GetPosition(span.Start);
  Syntax::LinePosition end = source.GetPosition(span.Start + span.Length);
  json.Key(u"line");
  json.Number(start.Line + 1);
  json.Key(u"column");
  json.Number(start.Column + 1);
  json.Key(u"end_line");
  json.Number(end.Line + 1);
  json.Key(u"end_column");
  json.Number(end.Column + 1);
}

// The source must be the text the changes were made for, since their spans are offsets into it.
void Edits(JsonWriter& json, const Syntax::SourceText& source,
           const std::vector<Syntax::TextChange>& changes) {
  json.StartArray();
  for (const auto& change : changes) {
    json.StartObject();
    Range(json, source, change.Span);
    json.Key(u"new_text");
    json.String(change.NewText);
    json.EndObject();
  }
  json.EndArray();
}

// Returns a view into the caller's text, which has to outlive it. Text of nothing but blanks gives
// an empty view.
std::u16string_view Trim(std::u16string_view text) {
  auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Writes one complete object. "fixes" is there even when empty, while "files" appears only for a
// fix that touches other files, so readers must treat it as optional.
void CheckCommand::ProblemJson(JsonWriter& json, std::u16string_view file,
                               const Syntax::SourceText& source, const Diagnostic& diagnostic,
                               std::u16string_view label) {
  json.StartObject();
  json.Key(u"file");
  json.String(file);
  Range(json, source, diagnostic.Span);
  json.Key(u"severity");
  json.String(label);
  json.Key(u"code");
  json.String(diagnostic.Code);
  json.Key(u"message");
  json.String(diagnostic.Message);
  json.Key(u"fixes");
  json.StartArray();
  for (const auto& fix : diagnostic.Fixes) {
    json.StartObject();
    json.Key(u"title");
    json.String(fix.Title);
    json.Key(u"edits");
    Edits(json, source, fix.Changes);
    if (!fix.FileChanges.empty()) {
      json.Key(u"files");
      FileChangesJson(json, fix.FileChanges);
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// Writes one array. The members after "path" depend on the kind: contents for a create, new_path
// for a rename, edits otherwise.
void CheckCommand::FileChangesJson(JsonWriter& json,
                                   const std::vector<Syntax::FileChange>& changes) {
  const auto& files = Core::HostServices::Files();
  json.StartArray();
  for (const auto& change : changes) {
    // Checked and read before the object is opened, so that skipping a change leaves no
    // half-written object in the array. Creates and renames need no text and leave this empty.
    std::u16string other;
    if (change.Kind == Syntax::FileChangeKind::Edit) {
      // An edit of a file that isn't there can't be placed: left out.
      if (!files.FileExists(change.Path)) continue;
      other = files.ReadText(change.Path);
    }
    json.StartObject();
    json.Key(u"action");
    json.String(Syntax::TextCase::ToLowerAscii(Syntax::FileChangeKindName(change.Kind)));
    json.Key(u"path");
    json.String(change.Path);
    if (change.Kind == Syntax::FileChangeKind::Create) {
      json.Key(u"contents");
      json.String(change.Contents);
    } else if (change.Kind == Syntax::FileChangeKind::Rename) {
      json.Key(u"new_path");
      json.String(change.NewPath);
    } else {
      json.Key(u"edits");
      // The offsets belong to the other file, so lines and columns are worked out from its text
      // and not from the source of the diagnostic.
      Edits(json, Syntax::SourceText(std::move(other)), change.Changes);
    }
    json.EndObject();
  }
  json.EndArray();
}

// The totals come before the problems in the document, so the list is walked once to count and
// once to write. A project file's errors carry the "error" label and are counted too; "info" and
// "hint" entries are listed only.
std::string CheckCommand::ReportDocument(const JsonReport& report) {
  int64_t errors = 0;
  int64_t warnings = 0;
  for (const auto& problem : report.Problems) {
    if (problem.Label == u"error") ++errors;
    if (problem.Label == u"warning") ++warnings;
  }
  std::string out;
  JsonWriter json(out, true);
  json.StartObject();
  json.Key(u"files");
  json.Number(static_cast<double>(report.Files));
  json.Key(u"errors");
  json.Number(static_cast<double>(errors));
  json.Key(u"warnings");
  json.Number(static_cast<double>(warnings));
  json.Key(u"problems");
  json.StartArray();
  for (const auto& problem : report.Problems) {
    ProblemJson(json, problem.File, *problem.Source, problem.Diagnostic, problem.Label);
  }
  json.EndArray();
  json.EndObject();
  // Has to come before the return, so that whatever the writer still holds reaches the string.
  json.Flush();
  return out;
}

// Turns the printed message into the value of "error". The prefix of six characters is cut off and
// the rest trimmed again: "ERROR  bad file" followed by a line break becomes "bad file". Text
// without the prefix is only trimmed.
std::string CheckCommand::ErrorDocument(std::u16string_view printed) {
  std::u16string_view text = Trim(printed);
  if (text.starts_with(u"ERROR ")) text = Trim(text.substr(6));
  std::string out;
  JsonWriter json(out, true);
  json.StartObject();
  json.Key(u"error");
  json.String(text);
  json.EndObject();
  json.Flush();
  return out;
}

}  // namespace Wendril::Check
