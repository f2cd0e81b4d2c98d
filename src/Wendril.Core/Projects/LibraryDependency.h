// Script libraries: the `libraries` section (installed folders with their
// source and exact commit) and the `library` section of a library's own
// wendril.json. Every problem here stops the read with ProjectConfigException.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Projects/CaseMap.h"

namespace Wendril::Core {

struct JsonElement;

struct LibraryDependency {
  std::u16string Name;
  std::optional<std::u16string> Source;
  std::optional<std::u16string> Commit;

  bool operator==(const LibraryDependency&) const = default;

  static bool IsSafePathComponent(std::u16string_view text);
  // Throws ProjectConfigException for an entry that can't be recorded.
  static void Validate(const LibraryDependency& entry);
  // The `libraries` section of a project file's root object (empty without
  // one). Throws ProjectConfigException.
  static CaseMap<LibraryDependency> ReadAll(const JsonElement& root);
};

struct LibraryManifest {
  std::u16string Name;
  std::u16string Version;
  // Null means the library's default entry.
  std::optional<std::u16string> Entry;
  std::vector<std::u16string> Packages;

  struct ParseResult;
  // Reads a whole wendril.json text: the referenced folder, else the manifest.
  static ParseResult Parse(std::u16string_view text, std::u16string_view path);
  // The folder a `library` text names, or none when `library` is no text.
  static std::optional<std::u16string> ReferencedFolder(const JsonElement& root);
  // The manifest of a `library` object, or none without a `library` key.
  static std::optional<LibraryManifest> Read(const JsonElement& root);
  // The non-blank text of a key; throws "<label> must be a nonempty string ...".
  static std::u16string Required(const JsonElement& object, std::u16string_view key,
                                 std::u16string_view label);
};

struct LibraryManifest::ParseResult {
  std::optional<LibraryManifest> Manifest;
  std::optional<std::u16string> Folder;
};

}  // namespace Wendril::Core
