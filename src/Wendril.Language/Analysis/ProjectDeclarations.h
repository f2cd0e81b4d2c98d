// Which files of a project declare a name, for the hints that tell a script where an unknown
// type or constant lives: the project's code-form scripts are read once and their top-level
// lines scanned (a declaration starts a line), without parsing each file.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Wendril::Language {

class AnalysisFiles;

class ProjectDeclarations {
 public:
  // Reads the code-form scripts under the project folder (hidden folders and node_modules
  // left out), up to a bound that keeps an editor responsive in a huge tree.
  ProjectDeclarations(const std::u16string& root, const AnalysisFiles& files);

  // The files that declare a type, model, enum or error of that name, in path order.
  std::vector<std::u16string> Find(std::u16string_view name) const;
  // The files that declare a top-level constant of that name, in path order.
  std::vector<std::u16string> FindConstant(std::u16string_view name) const;

 private:
  std::vector<std::u16string> Declaring(std::u16string_view name, bool constant) const;

  std::vector<std::pair<std::u16string, std::u16string>> scripts_;
};

}  // namespace Wendril::Language
