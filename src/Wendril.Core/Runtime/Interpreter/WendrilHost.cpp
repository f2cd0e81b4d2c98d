/*
 * Carries a script's output, errors and input between callers and either the console's streams or
 * string writers the host owns. Write and WriteLine go to the innermost capture, while errors,
 * reports and Flush use the host's own writers. One lock covers the writers and the capture stack,
 * another the items and kept objects, a third the making of the log hub. The hub's failure
 * callback takes the write lock, so a thread holding that lock must not set it off.
 */
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "Wendril.Core/Output/Console.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Services/LogHub.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

std::u16string ProcessFolder() {
  std::error_code error;
  // The error_code overload reports failure instead of throwing, so a host can still be made when
  // the current folder can't be read.
  std::filesystem::path here = std::filesystem::current_path(error);
  if (error) {
    // The folder the program started in may have been removed.
    if (const char* pwd = std::getenv("PWD")) return Syntax::Utf8::Decode(pwd);
    return u"/";
  }
  return Syntax::Utf8::Decode(here.string());
}

}  // namespace

WendrilHost::WendrilHost(Output::TextWriter* out, Output::TextWriter* error, Output::TextReader* in)
    : out_(out ? out : &Output::Console::Out()),
      error_(error ? error : &Output::Console::Error()),
      in_(in),
      working_folder_(ProcessFolder()) {}

WendrilHost::~WendrilHost() = default;

std::shared_ptr<WendrilHost> WendrilHost::Console() {
  auto host = std::make_shared<WendrilHost>(nullptr, nullptr, &Output::Console::In());
  host->interactive_ = Output::Console::IsTerminal(Output::ConsoleStream::Out);
  return host;
}

std::shared_ptr<WendrilHost> WendrilHost::Text() {
  auto out = std::make_unique<Output::StringWriter>();
  auto error = std::make_unique<Output::StringWriter>();
  auto host = std::make_shared<WendrilHost>(out.get(), error.get(), nullptr);
  // Moving a unique_ptr leaves the writer itself in place, so the raw pointers the host was built
  // with stay valid.
  host->own_out_ = std::move(out);
  host->own_error_ = std::move(error);
  return host;
}

void WendrilHost::Write(std::u16string_view text) {
  std::lock_guard<std::mutex> guard(write_lock_);
  Out().Write(text);
}

void WendrilHost::WriteLine(std::u16string_view text) {
  // Text and line end go out under one lock, so a line from another thread can't land between
  // them.
  std::lock_guard<std::mutex> guard(write_lock_);
  Output::TextWriter& out = Out();
  out.Write(text);
  out.Write(out.NewLine());
}

// Only a pointer is kept, so the writer must live until the result goes. The undo pops whichever
// capture is last, so nested captures must end in reverse order; it also takes the write lock,
// which the thread ending the capture must not hold.
WendrilHost::Pushed WendrilHost::CaptureOutput(Output::TextWriter& writer) {
  std::lock_guard<std::mutex> guard(write_lock_);
  captures_.push_back(&writer);
  return Pushed([this] {
    std::lock_guard<std::mutex> undo(write_lock_);
    captures_.pop_back();
  });
}

WendrilHost::Pushed WendrilHost::ProvideInput(Output::TextReader& reader) {
  inputs_.push_back(&reader);
  return Pushed([this] { inputs_.pop_back(); });
}

void WendrilHost::WriteError(std::u16string_view text) {
  std::lock_guard<std::mutex> guard(write_lock_);
  // Flushing ordinary output first keeps it ahead of the error when both reach the same place.
  out_->Flush();
  error_->Write(text);
  error_->Flush();
}

void WendrilHost::Report(const std::exception_ptr& failure) {
  std::lock_guard<std::mutex> guard(write_lock_);
  out_->Flush();
  ErrorReport::Write(*error_, failure);
  error_->Flush();
}

void WendrilHost::Flush() {
  std::lock_guard<std::mutex> guard(write_lock_);
  out_->Flush();
  error_->Flush();
}

std::optional<std::u16string> WendrilHost::ReadLine() {
  Output::TextReader* in = inputs_.empty() ? in_ : inputs_.back();
  if (!in) return std::nullopt;
  std::u16string line;
  if (!in->ReadLine(line)) return std::nullopt;
  return line;
}

std::u16string WendrilHost::OutText() const { return own_out_ ? own_out_->Text() : u""; }

std::u16string WendrilHost::ErrorText() const { return own_error_ ? own_error_->Text() : u""; }

std::u16string WendrilHost::FullPath(std::u16string_view path) const {
  std::filesystem::path p(Syntax::Utf8::Encode(path));
  // An absolute path skips the working folder. Normalising works on the text alone: with the
  // folder /srv/app, "../data/x" gives /srv/data/x, and links are not followed.
  if (p.is_relative()) p = std::filesystem::path(Syntax::Utf8::Encode(working_folder_)) / p;
  return Syntax::Utf8::Decode(p.lexically_normal().string());
}

std::shared_ptr<HostItem> WendrilHost::Item(std::u16string_view key) const {
  std::lock_guard guard(items_lock_);
  auto found = items_.find(key);
  return found == items_.end() ? nullptr : found->second;
}

void WendrilHost::SetItem(std::u16string key, std::shared_ptr<HostItem> item) {
  std::lock_guard guard(items_lock_);
  items_[std::move(key)] = std::move(item);
}

void WendrilHost::KeepAlive(std::shared_ptr<void> object) {
  std::lock_guard guard(items_lock_);
  kept_.push_back(std::move(object));
}

LogHub& WendrilHost::Logs() {
  std::lock_guard guard(logs_lock_);
  if (!logs_) {
    logs_ = std::make_unique<LogHub>(LogHub::FailureReport(
        [this](const std::u16string& heading, const std::exception_ptr& failure) {
          std::lock_guard<std::mutex> write(write_lock_);
          out_->Flush();
          ErrorReport::Write(*error_, heading, failure);
          error_->Flush();
        }));
  }
  return *logs_;
}

void WendrilHost::FlushLogs() {
  LogHub* hub;
  {
    std::lock_guard guard(logs_lock_);
    hub = logs_.get();
  }
  // Runs after the lock is released, so Logs() stays callable meanwhile; a hub nobody asked for is
  // not made just to be flushed.
  if (hub) hub->Flush();
}

}  // namespace Wendril::Core
