/*
 * Turns the record of a test run into JSON text and back, and keeps that text in a file under the
 * project root. Load reads the file's bytes and hands them to Parse, which walks a RapidJSON
 * document with the small typed readers below; Save gets its text from ToJson, which builds it
 * through Writer. The two directions share the member names, the version number and the outcome
 * words, so a change on one side needs the same change on the other. Parse may throw on a value of
 * the wrong kind, but Load and Save let no std::exception out: a record that can't be read counts
 * as none.
 */
#include "Wendril.Test/TestGraph.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <rapidjson/document.h>

#include "Wendril.Core/Host/ProgramBuild.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Testing {
namespace {

namespace fs = std::filesystem;
using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// The value must be an object, since FindMember requires one; callers check that first. The
// pointer leads into the document and is good only while the document lives.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

// Null reads as empty text, while a number, list or other kind throws, which ends the whole Parse.
std::u16string Text(const rapidjson::Value& value) {
  if (value.IsNull()) return u"";
  if (!value.IsString()) throw std::runtime_error("a text was expected");
  return Decode(std::string_view(value.GetString(), value.GetStringLength()));
}

// A missing member means false, matching TrueFlag, which leaves unset flags out of the text.
bool Flag(const rapidjson::Value& object, const char* name) {
  const rapidjson::Value* value = Member(object, name);
  if (!value) return false;
  if (!value->IsBool()) throw std::runtime_error("a boolean was expected");
  return value->GetBool();
}

// When a name appears twice, the later value wins.
std::map<std::u16string, std::u16string> Strings(const rapidjson::Value& object) {
  std::map<std::u16string, std::u16string> map;
  for (const auto& member : object.GetObject()) map[Text(member.name)] = Text(member.value);
  return map;
}

// A missing or non-object value gives an empty reach. A path whose value is not a list still gets
// its entry, with no parts, so the path itself stays known as reached.
TestReach Parts(const rapidjson::Value* object) {
  TestReach reach;
  if (!object || !object->IsObject()) return reach;
  for (const auto& member : object->GetObject()) {
    std::vector<std::u16string>& parts = reach[Text(member.name)];
    if (!member.value.IsArray()) continue;
    for (const auto& part : member.value.GetArray()) parts.push_back(Text(part));
  }
  return reach;
}

std::vector<std::u16string> TextList(const rapidjson::Value* array) {
  std::vector<std::u16string> list;
  if (!array || !array->IsArray()) return list;
  for (const auto& item : array->GetArray()) list.push_back(Text(item));
  return list;
}

// Accepts the words ToJson writes, in any ASCII case, and also the numbers 0 and 2. Whatever is
// missing or unknown becomes Failed, so a damaged outcome is never taken for a pass.
TestOutcome OutcomeOf(const rapidjson::Value* value) {
  if (value && value->IsString()) {
    const std::u16string name = Syntax::TextCase::ToLowerAscii(Text(*value));
    if (name == u"passed") return TestOutcome::Passed;
    if (name == u"skipped") return TestOutcome::Skipped;
    return TestOutcome::Failed;
  }
  if (value && value->IsInt()) {
    if (value->GetInt() == 0) return TestOutcome::Passed;
    if (value->GetInt() == 2) return TestOutcome::Skipped;
  }
  return TestOutcome::Failed;
}

// JSON text with only the escapes JSON requires: other letters are written as they are.
void Quote(std::u16string_view text, std::u16string& out) {
  out.push_back(u'"');
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out.push_back(u'\\');
      out.push_back(c);
    } else if (c == u'\n') {
      out.append(u"\\n");
    } else if (c == u'\r') {
      out.append(u"\\r");
    } else if (c == u'\t') {
      out.append(u"\\t");
    } else if (c < 0x20) {
      static const char16_t kHex[] = u"0123456789abcdef";
      out.append(u"\\u00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back(u'"');
}

// Builds indented JSON by appending to Text. Each value in an object follows a Key, each value in
// a list follows an Item, and every Open needs its Close; Key, Item and Close read the innermost
// container's flag, so one must be open.
class Writer {
 public:
  std::u16string Text;
  void Open(char16_t bracket) {
    Text.push_back(bracket);
    first_.push_back(true);
  }
  void Close(char16_t bracket) {
    const bool empty = first_.back();
    // Popped before Break, so the closing bracket is indented like the line that opened the
    // container. An empty container gets no break and stays on one line, as [] or {}.
    first_.pop_back();
    if (!empty) Break();
    Text.push_back(bracket);
  }
  void Key(std::u16string_view key) {
    Item();
    Quote(key, Text);
    Text.append(u": ");
  }
  // Starts the next entry: a comma unless it is the container's first, then a new line. For a and
  // b in an outermost list this gives the bracket, a line with "a", a comma, and a line with "b".
  void Item() {
    if (!first_.back()) Text.push_back(u',');
    first_.back() = false;
    Break();
  }
  void String(std::u16string_view text) { Quote(text, Text); }
  // A flag is written only when it is set.
  void TrueFlag(std::u16string_view key, bool set) {
    if (!set) return;
    Key(key);
    Text.append(u"true");
  }
  void Strings(const std::vector<std::u16string>& items) {
    Open(u'[');
    for (const auto& item : items) {
      Item();
      String(item);
    }
    Close(u']');
  }
  void Reach(const TestReach& reach) {
    Open(u'{');
    for (const auto& [path, parts] : reach) {
      Key(path);
      Strings(parts);
    }
    Close(u'}');
  }

 private:
  void Break() {
    Text.push_back(u'\n');
    Text.append(first_.size() * 2, u' ');
  }
  // One flag per open container, true until its first entry is written. The size is also the
  // nesting depth, at two spaces a level.
  std::vector<bool> first_;
};

}  // namespace

std::u16string TestGraph::CurrentBuild() { return Core::ProgramBuild::Current(); }

std::u16string TestGraph::PathFor(const std::u16string& root) {
  return Decode((fs::path(Encode(root)) / ".wendril" / "cache" / "tests.json").string());
}

std::optional<TestGraph> TestGraph::Parse(std::string_view utf8) {
  rapidjson::Document document;
  document.Parse(utf8.data(), utf8.size());
  if (document.HasParseError() || !document.IsObject()) return std::nullopt;
  const rapidjson::Value* version = Member(document, "version");
  // Only the integer 1 is accepted, the number ToJson writes. A change of layout needs a new
  // number in both places, so that older records are refused instead of misread.
  if (!version || !version->IsInt() || version->GetInt() != 1) return std::nullopt;
  TestGraph graph;
  const rapidjson::Value* build = Member(document, "build");
  // The field's initializer has already put the running build here. It is overwritten even when
  // the document names none, or such a record would look as if this build had written it.
  graph.Build = build ? Text(*build) : u"";
  if (const rapidjson::Value* settings = Member(document, "settings");
      settings && settings->IsObject()) {
    graph.Settings = Strings(*settings);
  }
  graph.Scripts = TextList(Member(document, "scripts"));
  if (const rapidjson::Value* prints = Member(document, "fingerprints");
      prints && prints->IsObject()) {
    for (const auto& member : prints->GetObject()) {
      // The entry is made before its kind is checked, so a file with an unusable value is kept
      // with no parts.
      auto& parts = graph.Fingerprints[Text(member.name)];
      if (member.value.IsObject()) parts = Strings(member.value);
    }
  }
  if (const rapidjson::Value* files = Member(document, "files"); files && files->IsObject()) {
    for (const auto& member : files->GetObject()) {
      // Unlike a wrong kind of text or flag, which throws, a file or test entry that is no object
      // is skipped and the rest is still read.
      if (!member.value.IsObject()) continue;
      TestFileRecord file;
      file.TestHashes = TextList(Member(member.value, "test_hashes"));
      file.Reached = Parts(Member(member.value, "reached"));
      file.Error = Flag(member.value, "error");
      file.Stale = Flag(member.value, "stale");
      if (const rapidjson::Value* tests = Member(member.value, "tests");
          tests && tests->IsObject()) {
        for (const auto& entry : tests->GetObject()) {
          if (!entry.value.IsObject()) continue;
          TestRecord test;
          const rapidjson::Value* hash = Member(entry.value, "hash");
          test.Hash = hash ? Text(*hash) : u"";
          test.Outcome = OutcomeOf(Member(entry.value, "outcome"));
          test.Reached = Parts(Member(entry.value, "reached"));
          test.Stale = Flag(entry.value, "stale");
          file.Tests[Text(entry.name)] = std::move(test);
        }
      }
      graph.Files[Text(member.name)] = std::move(file);
    }
  }
  return graph;
}

std::optional<TestGraph> TestGraph::Load(const std::u16string& root) {
  // Also catches what Parse throws, so one wrong value discards the whole record instead of
  // stopping the command.
  try {
    std::ifstream file(fs::path(Encode(PathFor(root))), std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    // An empty file leaves the buffer empty, which RapidJSON reports as a parse error, so Load
    // returns none.
    bytes << file.rdbuf();
    return Parse(bytes.str());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The maps are sorted by key, so equal graphs give the same text whatever order they were filled
// in.
std::u16string TestGraph::ToJson(const TestGraph& graph) {
  // Indexed by the numeric value of TestOutcome, so the order here must follow the enum's: 0
  // passed, 1 failed, 2 skipped.
  static const char16_t* const kOutcomes[] = {u"passed", u"failed", u"skipped"};
  Writer w;
  w.Open(u'{');
  w.Key(u"version");
  w.Text.append(u"1");
  w.Key(u"build");
  w.String(graph.Build);
  w.Key(u"settings");
  w.Open(u'{');
  for (const auto& [name, hash] : graph.Settings) {
    w.Key(name);
    w.String(hash);
  }
  w.Close(u'}');
  w.Key(u"scripts");
  w.Strings(graph.Scripts);
  w.Key(u"fingerprints");
  w.Open(u'{');
  for (const auto& [path, parts] : graph.Fingerprints) {
    w.Key(path);
    w.Open(u'{');
    for (const auto& [part, hash] : parts) {
      w.Key(part);
      w.String(hash);
    }
    w.Close(u'}');
  }
  w.Close(u'}');
  w.Key(u"files");
  w.Open(u'{');
  for (const auto& [path, file] : graph.Files) {
    w.Key(path);
    w.Open(u'{');
    w.Key(u"test_hashes");
    w.Strings(file.TestHashes);
    w.Key(u"reached");
    w.Reach(file.Reached);
    w.Key(u"tests");
    w.Open(u'{');
    for (const auto& [name, test] : file.Tests) {
      w.Key(name);
      w.Open(u'{');
      w.Key(u"hash");
      w.String(test.Hash);
      w.Key(u"outcome");
      w.String(kOutcomes[static_cast<int>(test.Outcome)]);
      w.Key(u"reached");
      w.Reach(test.Reached);
      w.TrueFlag(u"stale", test.Stale);
      w.Close(u'}');
    }
    w.Close(u'}');
    w.TrueFlag(u"error", file.Error);
    w.TrueFlag(u"stale", file.Stale);
    w.Close(u'}');
  }
  w.Close(u'}');
  w.Close(u'}');
  w.Text.push_back(u'\n');
  return w.Text;
}

// Prepares the folder, writes the full text to a temporary file, then renames it over the record.
// An early return or an exception before the rename leaves the older record in place.
void TestGraph::Save(const TestGraph& graph, const std::u16string& root) {
  try {
    const fs::path record(Encode(PathFor(root)));
    const fs::path folder = record.parent_path();
    fs::create_directories(folder);
    const fs::path ignore = folder / ".gitignore";
    // Written only when missing, so an edited ignore file is kept. Its single pattern matches
    // everything in the folder, the ignore file included.
    if (!fs::exists(ignore)) {
      std::ofstream out(ignore, std::ios::binary);
      out << "# Made by wendril: what each test reached, for wendril test to rerun only affected "
             "tests.\n*\n";
    }
    fs::path temporary = record;
    // Gives tests.json.tmp beside the record; staying in the same folder lets the rename replace
    // the file without a copy across file systems.
    temporary += ".tmp";
    {
      // The inner block ends the stream's life, which flushes and closes the file before it is
      // renamed.
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      if (!out) return;
      out << Encode(ToJson(graph));
      if (!out) return;
    }
    // A reader sees the old record or the new one, never half a file.
    fs::rename(temporary, record);
  } catch (const std::exception&) {
  }
}

}  // namespace Wendril::Testing
