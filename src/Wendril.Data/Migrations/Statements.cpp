/*
 * Keeps the sequence as a queue of parts, each either finished text or a maker. Next takes parts
 * off the front and calls a maker when it gets there, so reading uses the sequence up.
 */
#include "Wendril.Data/Migrations/Statements.h"

namespace Wendril::Data {

Statements::Statements(std::vector<std::u16string> statements) {
  for (std::u16string& statement : statements) Add(std::move(statement));
}

Statements& Statements::Add(std::u16string statement) {
  parts_.push_back(Part{std::move(statement), nullptr});
  return *this;
}

Statements& Statements::Later(Maker make) {
  parts_.push_back(Part{std::nullopt, std::move(make)});
  return *this;
}

Statements& Statements::Then(Statements more) {
  for (Part& part : more.parts_) parts_.push_back(std::move(part));
  return *this;
}

std::optional<std::u16string> Statements::Next() {
  while (!parts_.empty()) {
    Part part = std::move(parts_.front());
    parts_.pop_front();
    if (part.Text) return std::move(part.Text);
    Statements made = part.Make();
    // Pushed in reverse so the made parts keep their order ahead of what was waiting: A and B made
    // before C give A, B, C.
    for (auto it = made.parts_.rbegin(); it != made.parts_.rend(); ++it) {
      parts_.push_front(std::move(*it));
    }
  }
  return std::nullopt;
}

std::vector<std::u16string> Statements::All() {
  std::vector<std::u16string> all;
  while (auto next = Next()) all.push_back(std::move(*next));
  return all;
}

}  // namespace Wendril::Data
