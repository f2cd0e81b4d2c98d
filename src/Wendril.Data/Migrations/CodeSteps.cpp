// The steps the schema doesn't see into: raw SQL and a block of script code.
#include "Wendril.Data/Migrations/Step.h"
#include "Wendril.Syntax/Text/NumberFormat.h"

namespace Wendril::Data {

std::u16string SqlStep::Describe() const {
  // Text of exactly 40 UTF-16 units is shown whole; 41 units become the first 40 and an ellipsis.
  if (Up.size() <= 40) return u"SQL: " + Up;
  return u"SQL: " + Up.substr(0, 40) + u"\u2026";
}

Statements SqlStep::Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const {
  return Statements().Add(Up);
}

std::optional<std::vector<StepPtr>> SqlStep::Reverse(const Schema&) const {
  // Without Down there is no way back, and nullopt says so; otherwise the two texts swap places.
  if (!Down) return std::nullopt;
  return std::vector<StepPtr>{std::make_shared<SqlStep>(*Down, Up)};
}

std::u16string RunStep::Describe() const {
  if (Line < 1) return u"Run { }";
  return u"Run { } on line " + Syntax::NumberFormat::Shortest(Line);
}

std::optional<std::vector<StepPtr>> RunStep::Reverse(const Schema&) const {
  if (!Undo) return std::nullopt;
  return std::vector<StepPtr>{Undo};
}

void RunStep::Execute() const {
  // A step without a Body can still be described and reversed, but not run. FillBeforeRequiring in
  // the db command looks for just such steps.
  if (!Body) {
    throw Core::WendrilException(
        u"This Run block was written by db diff and hasn't been read from its file.", u"Migration");
  }
  Body();
}

}  // namespace Wendril::Data
