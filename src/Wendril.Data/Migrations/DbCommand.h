// `wendril db`: the command-line face of the migrator. Runs the pending migrations, undoes
// them, shows what has run, starts the database again from nothing and runs the seeders.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Wendril::Output {
class TextWriter;
class TextReader;
}  // namespace Wendril::Output

namespace Wendril::Cli {

// In the command namespace: the data layer's DbCommand is a client statement.
struct DbCommand {
  // The arguments after `db`. 0 done, 1 a failure or refusal, 2 a wrong command line.
  static int Run(const std::vector<std::u16string>& args, Output::TextWriter& out,
                 Output::TextWriter& error,
                 const std::optional<std::u16string>& start_folder = std::nullopt,
                 Output::TextReader* input = nullptr,
                 std::optional<bool> interactive = std::nullopt, bool only_with_files = false);
  // The number, a space and the noun, with "s" unless the number is 1.
  static std::u16string Count(std::size_t number, std::u16string_view noun);
};

}  // namespace Wendril::Cli
