/*
 * Turns a caught C++ exception into a WendrilException and into the text a user sees. ToWendril
 * picks the error's message and type, Format adds the chain of causes and then either the host
 * details or a hint, and the Write methods label the result and send it to a writer. Two pieces of
 * process-wide state steer this: the installed hooks, which can supply better errors for host
 * exceptions, and the stack trace switch, which starts from the environment.
 */
#include "Wendril.Core/Runtime/Values/ErrorReport.h"

#include <cxxabi.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <typeinfo>
#include <utility>

#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Core {

namespace {

using Syntax::Utf8::Decode;

constexpr std::u16string_view kInternalHint =
    u"\nThis is a problem in wendril, not in your script. Run the command again with "
    u"--stack-trace to see the details, and report it at https://wendril.dev/issues.";
constexpr std::u16string_view kDetailsHeading =
    u"Host details (shown because --stack-trace or WENDRIL_STACK_TRACE is on):\n";

// Null until Install is called. The hooks are not owned, so they must outlive every conversion
// that may use them.
std::atomic<const ErrorReport::Hooks*> g_hooks{nullptr};

// The function-local static makes the first read happen once even when threads race for it.
// Changing the variable later in the process has no effect.
std::atomic<bool>& Switch() {
  // Read from the environment once, on first use.
  static std::atomic<bool> on{[] {
    const char* env = std::getenv("WENDRIL_STACK_TRACE");
    if (env == nullptr) return false;
    std::u16string text = Decode(env);
    return ErrorReport::IsOn(std::u16string_view(text));
  }()};
  return on;
}

// "file:line" or "file:line:column"; the file part is as short as it can be, so a drive
// colon stays in the file.
bool ReadLocation(std::u16string_view text, std::u16string& file, int32_t& line,
                  std::optional<int32_t>& column) {
  auto digits = [](std::u16string_view s) {
    if (s.empty()) return false;
    for (char16_t c : s)
      if (c < u'0' || c > u'9') return false;
    return true;
  };
  // Capping at every digit keeps n far from overflowing: 99999999999 gives 2147483647. The text
  // must have passed digits first.
  auto number = [](std::u16string_view s) {
    int64_t n = 0;
    for (char16_t c : s) n = std::min<int64_t>(n * 10 + (c - u'0'), INT32_MAX);
    return static_cast<int32_t>(n);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u':') continue;
    std::u16string_view rest = text.substr(i + 1);
    size_t colon = rest.find(u':');
    std::u16string_view first = rest.substr(0, colon);
    if (!digits(first)) continue;
    if (colon == std::u16string_view::npos) {
      file = text.substr(0, i), line = number(first), column.reset();
      return true;
    }
    std::u16string_view second = rest.substr(colon + 1);
    if (!digits(second)) continue;
    file = text.substr(0, i), line = number(first), column = number(second);
    return true;
  }
  return false;
}

std::u16string ClassName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter. When it fails,
  // the raw type name is shown.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return Decode(status == 0 && name ? name.get() : type.name());
}

void TrimEnd(std::u16string& text) {
  while (!text.empty() && Syntax::CharClass::IsWhiteSpace(text.back())) text.pop_back();
}

// std::filesystem::current_path() reports a removed working folder as "cannot get current
// path" with ENOENT.
bool IsWorkingFolderFailure(const std::filesystem::filesystem_error& e) {
  // The code alone would also match a missing file in some other operation, so the message is
  // tested too.
  return e.code() == std::errc::no_such_file_or_directory &&
         std::string_view(e.what()).find("get current path") != std::string_view::npos;
}

}  // namespace

// Replaces the hooks installed before; passing null removes them.
void ErrorReport::Install(const Hooks* hooks) noexcept { g_hooks.store(hooks); }

// Relaxed order is enough here, because the flag does not publish other data.
bool ErrorReport::StackTrace() noexcept { return Switch().load(std::memory_order_relaxed); }

void ErrorReport::EnableStackTrace() noexcept { Switch().store(true, std::memory_order_relaxed); }

WendrilException ErrorReport::At(std::optional<std::u16string> message, std::u16string_view type,
                                 std::optional<std::u16string_view> location,
                                 const std::exception_ptr& cause) {
  // Without a message, a default Wording takes its place.
  WendrilException error = message ? WendrilException(std::move(*message), type, cause)
                                   : WendrilException(Syntax::Wording(), type, cause);
  // An absent or empty location leaves the file, line and column unset.
  if (!location || location->empty()) return error;
  std::u16string file;
  int32_t line = 0;
  std::optional<int32_t> column;
  if (ReadLocation(*location, file, line, column)) {
    error.SetFile(std::move(file));
    error.SetLine(line);
    if (column) error.SetColumn(*column);
  } else {
    // A location without a readable line number is kept whole as the file.
    error.SetFile(std::u16string(*location));
  }
  return error;
}

bool ErrorReport::IsOn(std::optional<std::u16string_view> text) {
  if (!text) return false;
  // Starts as true, so an empty text counts as blank and means off, as does one of white space
  // alone.
  bool blank = true;
  for (char16_t c : *text) blank = blank && Syntax::CharClass::IsWhiteSpace(c);
  // Off for the words that read as no; any other text, yes word or not, turns it on.
  return !blank && !Syntax::FlagText::IsNo(text);
}

// Rethrows the exception to sort it by type. Handlers are tried from the top, so those for
// bad_alloc and filesystem_error must stay above the one for std::exception, which would otherwise
// take both. Wendril errors pass through as they are; the fallback messages keep the original
// exception as their cause.
WendrilException ErrorReport::ToWendril(const std::exception_ptr& error) {
  if (!error) return WendrilException(u"An unknown failure.", u"Internal");
  try {
    std::rethrow_exception(error);
  } catch (const WendrilException& e) {
    return e;
  } catch (const IWendrilError& e) {
    return e.ToWendrilError();
  } catch (const ControlSignal& e) {
    return WendrilException(e.Message(), u"Context", error);
  } catch (const WorkCancelled&) {
    return WendrilException(u"The work was stopped.", u"Cancelled", error);
  } catch (const RecursionTooDeep&) {
    return WendrilException(u"The script went too deep (too much recursion).", u"Limit", error);
  } catch (const std::bad_alloc&) {
    return WendrilException(u"wendril ran out of memory.", u"Limit", error);
  } catch (const std::filesystem::filesystem_error& e) {
    // Loaded once, so the tests and the calls below see the same hooks even if Install runs
    // meanwhile.
    const Hooks* hooks = g_hooks.load();
    // A hook may decline by returning nothing. The error then goes on to Wrap, and after that to
    // the plain Internal error.
    if (IsWorkingFolderFailure(e) && hooks && hooks->WorkingFolderMissing)
      if (auto missing = hooks->WorkingFolderMissing(error)) return *missing;
    if (hooks && hooks->Wrap)
      if (auto wrapped = hooks->Wrap(error)) return *wrapped;
    return WendrilException(Decode(e.what()), u"Internal", error);
  } catch (const std::exception& e) {
    const Hooks* hooks = g_hooks.load();
    if (hooks && hooks->Wrap)
      if (auto wrapped = hooks->Wrap(error)) return *wrapped;
    return WendrilException(Decode(e.what()), u"Internal", error);
  } catch (...) {
    const Hooks* hooks = g_hooks.load();
    if (hooks && hooks->Wrap)
      if (auto wrapped = hooks->Wrap(error)) return *wrapped;
    return WendrilException(u"An unknown failure.", u"Internal", error);
  }
}

std::u16string ErrorReport::Format(const std::exception_ptr& error,
                                   std::optional<bool> stack_trace) {
  WendrilException e = ToWendril(error);
  std::u16string text = e.ToString();
  // Adds one "Caused by" part for each Wendril error down the chain, outermost first.
  for (const WendrilException* cause = e.CauseError(); cause != nullptr;
       cause = cause->CauseError()) {
    text += u"\nCaused by ";
    text += cause->ToString();
  }
  // An explicit argument wins over the switch, so a caller can force the details on or off.
  if (stack_trace.value_or(StackTrace())) {
    text += u"\n\n";
    text += kDetailsHeading;
    text += HostDetails(error);
  } else if (e.Type() == u"Internal") {
    // Given only when the details are not shown, since it tells the user how to get them.
    text += kInternalHint;
  }
  return text;
}

// Unlike the "Caused by" parts, this also follows exceptions that are not Wendril errors. The
// pointer is taken by value because the loop moves it inwards.
std::u16string ErrorReport::HostDetails(std::exception_ptr error) {
  std::u16string text;
  // C++ exceptions carry no stack trace; the chain is the class names and messages.
  for (int depth = 0; error && depth < 64; ++depth) {
    if (depth > 0) text += u"--- inner exception ---\n";
    std::exception_ptr inner;
    try {
      std::rethrow_exception(error);
    } catch (const WendrilException& e) {
      text += ClassName(typeid(e)) + u": " + e.Message() + u"\n";
      inner = e.Cause();
    } catch (const std::exception& e) {
      text += ClassName(typeid(e)) + u": " + Decode(e.what()) + u"\n";
      // An exception thrown with std::throw_with_nested also derives from nested_exception, and
      // the cast finds the cause stored there. Otherwise inner stays null and the loop ends.
      if (auto* nested = dynamic_cast<const std::nested_exception*>(&e))
        inner = nested->nested_ptr();
    } catch (...) {
      text += u"unknown exception\n";
    }
    error = inner;
  }
  TrimEnd(text);
  return text;
}

void ErrorReport::Write(Output::TextWriter& writer, const std::exception_ptr& error,
                        std::optional<bool> colour) {
  WriteMessage(writer, Format(error), colour);
}

// The heading goes in front of the formatted error as its own line, and both are written as one
// message under a single label.
void ErrorReport::Write(Output::TextWriter& writer, std::u16string_view heading,
                        const std::exception_ptr& error, std::optional<bool> colour) {
  std::u16string text(heading);
  text += u"\n";
  text += Format(error);
  WriteMessage(writer, text, colour);
}

void ErrorReport::WriteMessage(Output::TextWriter& writer, std::u16string_view text,
                               std::optional<bool> colour) {
  // The output wraps the caller's writer for this one message and receives the colour choice
  // unchanged, even when none was made.
  Output::CliOutput output(&writer, colour);
  output.Label(u"ERROR", u"1;97;41", text, false);
}

}  // namespace Wendril::Core
