// SQL statements made one at a time as the caller asks for the next, so a statement may
// depend on what the earlier ones did to the database (a catalogue query after a drop).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Wendril::Data {

class Statements {
 public:
  using Maker = std::function<Statements()>;

  Statements() = default;
  Statements(std::vector<std::u16string> statements);  // NOLINT: a plain list is a sequence

  Statements& Add(std::u16string statement);
  // Made when the caller reaches this point of the sequence.
  Statements& Later(Maker make);
  Statements& Then(Statements more);

  std::optional<std::u16string> Next();
  // Every remaining statement, made in order without running any.
  std::vector<std::u16string> All();

 private:
  struct Part {
    std::optional<std::u16string> Text;
    Maker Make;
  };
  std::deque<Part> parts_;
};

}  // namespace Wendril::Data
