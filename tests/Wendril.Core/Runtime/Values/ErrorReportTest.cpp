/*
 * Checks how a C++ exception or a script error becomes the text a user reads. A host exception is
 * first turned into a script error with a type and a message, then formatted together with its
 * causes, and finally written as a labelled block. Hooks can take part in that conversion; they
 * are installed in shared state, so a test that installs some removes them before it ends. Many
 * expected strings are compared whole, so a new wording in the reports has to be matched here.
 */
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// Starts with a line break because it is appended straight to the message of an Internal error.
constexpr std::u16string_view kHint =
    u"\nThis is a problem in wendril, not in your script. Run the command again with "
    u"--stack-trace to see the details, and report it at https://wendril.dev/issues.";

TEST(ErrorReportAt, ReadsTheLocation) {
  struct Case {
    std::optional<std::u16string_view> location;
    std::optional<std::u16string> file;
    int32_t line;
    int32_t column;
  } cases[] = {
      {u"pages/home.wendril:12:5", u"pages/home.wendril", 12, 5},
      {u"C:/x.wendril:3", u"C:/x.wendril", 3, 0},
      {u"notes.txt", u"notes.txt", 0, 0},
      {u"a:b:7", u"a:b", 7, 0},
      {u"", std::nullopt, 0, 0},
      {std::nullopt, std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    WendrilException e = ErrorReport::At(u"Boom.", u"Value", c.location);
    EXPECT_EQ(e.File(), c.file);
    EXPECT_EQ(e.Line(), c.line);
    EXPECT_EQ(e.Column(), c.column);
    EXPECT_EQ(e.Type(), u"Value");
  }
  // The printed form shortens the path to its file name, though File() keeps it whole.
  EXPECT_EQ(ErrorReport::At(u"Boom.", u"Value", u"pages/home.wendril:12:5").ToString(),
            u"home.wendril:12:5: Value: Boom.");
}

// Unset, empty and the words for off turn the switch off, in capitals too. A word that is neither,
// such as "verbose", turns it on.
TEST(ErrorReportSwitch, IsOn) {
  struct Case {
    std::optional<std::u16string_view> text;
    bool on;
  } cases[] = {
      {std::nullopt, false}, {u"", false}, {u"0", false},  {u"false", false}, {u"no", false},
      {u"OFF", false},       {u"1", true}, {u"yes", true}, {u"true", true},   {u"verbose", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorReport::IsOn(c.text), c.on) << (c.text ? Encode(*c.text) : "null");
}

// Control signals reach this conversion when no loop or function took them, so their messages
// speak of being outside one. The thrown int shows that a value not derived from std::exception is
// handled too.
TEST(ErrorReportToWendril, HostExceptions) {
  struct Case {
    std::exception_ptr error;
    std::u16string type;
    std::u16string message;
  } cases[] = {
      {std::make_exception_ptr(ReturnSignal(Value())), u"Context", u"<return> outside a function."},
      {std::make_exception_ptr(BreakSignal()), u"Context", u"<break/> outside a loop."},
      {std::make_exception_ptr(WorkCancelled()), u"Cancelled", u"The work was stopped."},
      {std::make_exception_ptr(RecursionTooDeep()), u"Limit",
       u"The script went too deep (too much recursion)."},
      {std::make_exception_ptr(std::bad_alloc()), u"Limit", u"wendril ran out of memory."},
      {std::make_exception_ptr(std::runtime_error("disk on fire")), u"Internal", u"disk on fire"},
      {std::make_exception_ptr(42), u"Internal", u"An unknown failure."},
  };
  for (const Case& c : cases) {
    WendrilException e = ErrorReport::ToWendril(c.error);
    EXPECT_EQ(e.Type(), c.type);
    EXPECT_EQ(e.Message(), c.message);
    // The host exception stays attached as the cause, so its details aren't lost by the
    // conversion.
    EXPECT_TRUE(e.Cause() != nullptr);
  }
  // A script error isn't wrapped again. make_exception_ptr copies it, yet SameError holds, because
  // copies of one error count as the same error.
  WendrilException original(u"Bad value.", u"Value");
  EXPECT_TRUE(ErrorReport::ToWendril(std::make_exception_ptr(original)).SameError(original));
}

// An exception that knows its own script form. Bases of a struct are public by default, which a
// handler or cast needs to get from the exception to IWendrilError.
struct SelfReporting : std::exception, IWendrilError {
  WendrilException ToWendrilError() const override { return {u"Reported.", u"Network"}; }
};

TEST(ErrorReportToWendril, OwnConversionsAndHooks) {
  EXPECT_EQ(ErrorReport::ToWendril(std::make_exception_ptr(SelfReporting())).Type(), u"Network");
  // Static, because Install is given its address. The first hook converts exceptions the core
  // doesn't know; an empty result declines, and the built-in conversion goes on.
  static const ErrorReport::Hooks hooks{
      [](std::exception_ptr error) -> std::optional<WendrilException> {
        // Rethrowing is how the type behind an exception_ptr is found out. The catch-all keeps
        // exceptions the hook doesn't know from escaping it.
        try {
          std::rethrow_exception(error);
        } catch (const std::invalid_argument& e) {
          return WendrilException(u"Bad argument.", u"Argument", error);
        } catch (...) {
          return std::nullopt;
        }
      },
      nullptr};
  ErrorReport::Install(&hooks);
  EXPECT_EQ(ErrorReport::ToWendril(std::make_exception_ptr(std::invalid_argument("x"))).Type(),
            u"Argument");
  // The hook declined this one, so it ends up as Internal.
  EXPECT_EQ(ErrorReport::ToWendril(std::make_exception_ptr(std::runtime_error("x"))).Type(),
            u"Internal");
  // Without this, later tests would convert their exceptions through the hook as well.
  ErrorReport::Install(nullptr);
}

TEST(ErrorReportToWendril, MissingWorkingFolder) {
  // The second hook supplies the error for a working folder that no longer exists; the first is
  // left null here.
  static const ErrorReport::Hooks hooks{
      nullptr, [](std::exception_ptr error) -> std::optional<WendrilException> {
        return WendrilException(u"The folder you started in is gone.", u"FileNotFound", error);
      }};
  auto gone = std::make_exception_ptr(std::filesystem::filesystem_error(
      "cannot get current path", std::make_error_code(std::errc::no_such_file_or_directory)));
  // Both exceptions carry the same error code, so the text "cannot get current path" is what tells
  // them apart. A failed remove must not be reported as a missing working folder.
  auto other = std::make_exception_ptr(std::filesystem::filesystem_error(
      "remove", std::make_error_code(std::errc::no_such_file_or_directory)));
  EXPECT_EQ(ErrorReport::ToWendril(gone).Type(), u"Internal");
  ErrorReport::Install(&hooks);
  EXPECT_EQ(ErrorReport::ToWendril(gone).Type(), u"FileNotFound");
  EXPECT_EQ(ErrorReport::ToWendril(other).Type(), u"Internal");
  ErrorReport::Install(nullptr);
}

TEST(ErrorReportFormat, CausesHintsAndHostDetails) {
  // Built from the innermost error outwards, since a cause must exist before it can be attached.
  // The report prints them the other way round, with one "Caused by" line for each script error
  // behind the first.
  WendrilException root(u"No such column.", u"Database");
  WendrilException middle(u"The query failed.", u"Query", std::make_exception_ptr(root));
  WendrilException top = ErrorReport::At(u"Saving failed.", u"Error", u"app.wendril:2:11",
                                         std::make_exception_ptr(middle));
  EXPECT_EQ(ErrorReport::Format(std::make_exception_ptr(top), false),
            u"app.wendril:2:11: Error: Saving failed.\nCaused by Query: The query failed.\n"
            u"Caused by Database: No such column.");

  // A host exception as cause ends the chain.
  WendrilException hosted(u"Reading failed.", u"IO",
                          std::make_exception_ptr(std::runtime_error("EIO")));
  // The text "EIO" of the host exception doesn't show up in the plain report.
  EXPECT_EQ(ErrorReport::Format(std::make_exception_ptr(hosted), false), u"IO: Reading failed.");

  EXPECT_EQ(ErrorReport::Format(std::make_exception_ptr(ReturnSignal(Value())), false),
            u"Context: <return> outside a function.");

  auto internal = std::make_exception_ptr(std::runtime_error("index out of range"));
  // The hint follows errors of type Internal; the reports above, with other types, end without it.
  EXPECT_EQ(ErrorReport::Format(internal, false),
            u"Internal: index out of range" + std::u16string(kHint));
  // With tracing on, the hint gives way to the host details. The heading names both the switch and
  // the environment variable, and the details start on the line after it.
  std::u16string traced = ErrorReport::Format(internal, true);
  EXPECT_EQ(traced.find(kHint), std::u16string::npos);
  EXPECT_NE(traced.find(u"--stack-trace"), std::u16string::npos);
  EXPECT_NE(traced.find(u"WENDRIL_STACK_TRACE"), std::u16string::npos);
  EXPECT_NE(traced.find(u"):\nstd::runtime_error: index out of range"), std::u16string::npos)
      << Encode(traced);
}

// Unlike the plain report, the details use full C++ type names and go on into a host exception
// used as cause.
TEST(ErrorReportFormat, HostDetailsWalkInnerExceptions) {
  WendrilException outer(u"Outer.", u"IO", std::make_exception_ptr(std::logic_error("inner")));
  EXPECT_EQ(ErrorReport::HostDetails(std::make_exception_ptr(outer)),
            u"Wendril::Core::WendrilException: Outer.\n--- inner exception ---\n"
            u"std::logic_error: inner");
}

TEST(ErrorReportWrite, LabelledBlock) {
  Output::StringWriter out;
  ErrorReport::Write(
      out, std::make_exception_ptr(WendrilException(u"Unknown command @nope().", u"Name")), false);
  EXPECT_NE(out.Text().find(u" ERROR "), std::u16string::npos) << Encode(out.Text());
  EXPECT_NE(out.Text().find(u"Name: Unknown command @nope()."), std::u16string::npos);
  // With colour off the block must hold no escape sequences, so it reads well in a log or a pipe.
  EXPECT_EQ(out.Text().find(u"\x1b["), std::u16string::npos);

  Output::StringWriter coloured;
  // This overload puts a heading above the error. The escape sequence checked below is bold bright
  // white on red.
  ErrorReport::Write(coloured, u"While serving /home:",
                     std::make_exception_ptr(WendrilException(u"Boom.", u"Value")), true);
  EXPECT_NE(coloured.Text().find(u"\x1b[1;97;41m"), std::u16string::npos);
  // A missing heading fails here as well, since find then gives npos, the largest possible value.
  EXPECT_LT(coloured.Text().find(u"While serving /home:"), coloured.Text().find(u"Value: Boom."));
}

}  // namespace
}  // namespace Wendril::Core
