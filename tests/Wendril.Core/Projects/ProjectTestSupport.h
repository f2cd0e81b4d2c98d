// Helpers of the project file tests: UTF-8 literals to UTF-16, reading a
// fixture with an in-memory set of standard files, and printing texts.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::Testing {

inline std::u16string U(std::string_view utf8) { return Syntax::Utf8::Decode(utf8); }
inline std::string N(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// Files by full path, for standards and file-set walks.
struct MemoryFiles {
  std::map<std::u16string, std::u16string> files;

  ProjectConfig::FileExists Exists() const {
    return [this](const std::u16string& path) { return files.count(path) > 0; };
  }
  ProjectConfig::ReadText Reader() const {
    return [this](const std::u16string& path) {
      auto it = files.find(path);
      if (it == files.end()) throw std::runtime_error("No such file.");
      return it->second;
    };
  }
};

inline ProjectConfig Read(std::string_view json, const MemoryFiles& files = {}) {
  return ProjectConfig::Parse(U(json), u"/proj/wendril.json", files.Exists(), files.Reader());
}

// The message of the ProjectConfigException a read throws, or "" when none.
inline std::string Refusal(std::string_view json, const MemoryFiles& files = {}) {
  try {
    Read(json, files);
  } catch (const ProjectConfigException& e) {
    return N(e.Message());
  }
  return "";
}

inline std::vector<std::string> Narrow(const std::vector<std::u16string>& texts) {
  std::vector<std::string> out;
  for (const auto& t : texts) out.push_back(N(t));
  return out;
}

}  // namespace Wendril::Core::Testing
