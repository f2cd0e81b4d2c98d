/*
 * Recognizes and compares fenced values, gives scripts their kind and text, and saves text to a
 * file through the host. Saving is static and takes its text as an argument, so it needs no fenced
 * value. It asks the host for permission, checks the name, completes the extension, resolves the
 * path and then writes, in that order.
 */
#include "Wendril.Core/Runtime/Natives/FencedFile.h"

#include <stdexcept>

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

// Goes by ClassName before the static_cast, so no other heap class may return "fenced". The
// pointer is borrowed and takes no reference: the value must outlive its use.
const FencedFile* FencedFile::Of(const Value& value) {
  HeapObject* object = value.IsHeap() ? value.Object() : nullptr;
  return object && object->ClassName() == u"fenced" ? static_cast<const FencedFile*>(object)
                                                    : nullptr;
}

bool FencedFile::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"kind") {
    result = Value::Text(kind_);
    return true;
  }
  if (name == u"text") {
    result = Value::Text(text_);
    return true;
  }
  return false;
}

std::u16string FencedFile::Write(const WendrilHost& host, std::u16string_view path,
                                 const std::optional<std::u16string>& base,
                                 std::u16string_view extension, std::u16string_view text) {
  // The result isn't looked at, so just a throw from the host stops the save here.
  host.CheckWrite(u"Saving fenced source");
  // Stays true for an empty path as well, which keeps path.back() below valid.
  bool blank = true;
  for (char16_t c : path) blank = blank && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n');
  if (blank) throw WendrilException(u"Give the file a name to save it.", u"Argument");
  if (path.back() == u'/' || path.back() == u'\\') {
    throw WendrilException(u"Give the file a name inside the folder.", u"Argument");
  }
  std::u16string named(path);
  // A dot counts only after the last slash: data.v1/report becomes data.v1/report.csv for csv,
  // while notes.txt keeps its own extension.
  const std::size_t slash = named.find_last_of(u"/\\");
  const std::size_t dot = named.rfind(u'.');
  const bool has_extension = dot != std::u16string::npos &&
                             (slash == std::u16string::npos || dot > slash + 1) &&
                             dot + 1 < named.size();
  if (!has_extension) named += u"." + std::u16string(extension);
  std::u16string full = host.ResolvePath(named, base);
  // Turns a failed write into an IO error that names the full path. Resolving stays outside the
  // try, so its errors pass through unchanged.
  try {
    HostServices::Files().WriteText(full, text);
  } catch (const std::exception& error) {
    throw WendrilException(u"Could not save " + full + u": " + Syntax::Utf8::Decode(error.what()),
                           u"IO");
  }
  return full;
}

// Kind counts as well as text: the same text as markdown and as latex is not equal.
bool FencedFile::OwnEquals(const HeapObject& other) const {
  if (other.ClassName() != u"fenced") return false;
  const auto& fenced = static_cast<const FencedFile&>(other);
  return fenced.kind_ == kind_ && fenced.text_ == text_;
}

}  // namespace Wendril::Core
