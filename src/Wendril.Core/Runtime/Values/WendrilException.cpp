#include "Wendril.Core/Runtime/Values/WendrilException.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ErrorValue.h"
#include "Wendril.Core/Runtime/Values/Freeing.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NameTable.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

// Errors are made and caught in loops (a `try` around a failing call, the
// shape mapper's bad fields), so making one allocates its state and nothing
// more: the UTF-8 text, the fields map and the script error of the cause are
// worked out when first asked for, once, whichever thread asks.
struct WendrilException::State {
  Syntax::Wording Words;
  std::u16string Type;
  std::optional<std::u16string> File;
  std::optional<std::int32_t> Offset;
  const Module* OffsetModule = nullptr;
  std::optional<ArgumentPlace> Argument;
  Ref<ErrorType> Declared;
  std::int32_t Line = 0;
  std::int32_t Column = 0;
  bool FormRecorded = false;
  bool IsCode = false;
  std::exception_ptr Cause;
  // The markup-form message in UTF-8, for what().
  std::once_flag Base8Once;
  std::string Base8;
  std::once_flag FieldsOnce;
  std::atomic<bool> FieldsMade{false};
  Ref<MapObject> Fields;
  // The cause when it is a script error.
  std::once_flag CauseOnce;
  std::optional<WendrilException> CauseError;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // A cause holds its own state, which holds its cause: a long chain would
  // recurse once per link, so the cause is freed through the work list.
  ~State() {
    if (!Cause && !CauseError) return;
    if (Freeing::AtLimit()) {
      auto* held = new (std::nothrow) CauseHeld{std::move(Cause), std::move(CauseError)};
      if (held != nullptr) Freeing::Later(&FreeCause, held);
      return;
    }
    Freeing::Level level;
    CauseError.reset();
    Cause = nullptr;
  }

 private:
  struct CauseHeld {
    std::exception_ptr Cause;
    std::optional<WendrilException> CauseError;
  };
  static void FreeCause(void* held) noexcept {
    Freeing::Level level;
    delete static_cast<CauseHeld*>(held);
  }
};

WendrilException::WendrilException(Syntax::Wording words, std::u16string_view type,
                                   std::exception_ptr cause)
    : state_(std::make_shared<State>()) {
  State& s = *state_;
  s.Words = std::move(words);
  s.Type = type.empty() ? std::u16string(u"Error") : std::u16string(type);
  s.Cause = std::move(cause);
}

WendrilException::WendrilException(std::u16string message, std::u16string_view type,
                                   std::exception_ptr cause)
    : WendrilException(Syntax::Wording(std::move(message)), type, std::move(cause)) {}

const char* WendrilException::what() const noexcept {
  State& s = *state_;
  std::call_once(s.Base8Once, [&s]() noexcept {
    try {
      s.Base8 = Syntax::Utf8::Encode(s.Words.Xml());
    } catch (...) {
      // Out of memory: what() answers an empty text rather than end the process.
      s.Base8.clear();
    }
  });
  return s.Base8.c_str();
}

std::u16string WendrilException::Message() const {
  if (state_->FormRecorded && state_->IsCode && state_->Words) return state_->Words.Code();
  return state_->Words.Xml();
}

Syntax::Wording WendrilException::Words() const {
  return state_->Words ? state_->Words : Syntax::Wording(std::u16string());
}

const std::u16string& WendrilException::Type() const noexcept { return state_->Type; }

const std::optional<std::u16string>& WendrilException::File() const noexcept {
  return state_->File;
}
void WendrilException::SetFile(std::optional<std::u16string> file) {
  state_->File = std::move(file);
}
const std::optional<std::int32_t>& WendrilException::Offset() const noexcept {
  return state_->Offset;
}
void WendrilException::SetOffset(std::optional<std::int32_t> offset) { state_->Offset = offset; }
const Module* WendrilException::OffsetModule() const noexcept { return state_->OffsetModule; }
void WendrilException::SetOffsetModule(const Module* module) { state_->OffsetModule = module; }
const std::optional<ArgumentPlace>& WendrilException::Argument() const noexcept {
  return state_->Argument;
}
void WendrilException::SetArgument(std::optional<ArgumentPlace> place) {
  state_->Argument = std::move(place);
}

WendrilException& WendrilException::AtArgument(std::u16string name, std::int32_t position,
                                               bool at_name) {
  if (!state_->Argument) state_->Argument = ArgumentPlace{std::move(name), position, at_name};
  return *this;
}

std::int32_t WendrilException::Line() const noexcept { return state_->Line; }
void WendrilException::SetLine(std::int32_t line) { state_->Line = line; }
std::int32_t WendrilException::Column() const noexcept { return state_->Column; }
void WendrilException::SetColumn(std::int32_t column) { state_->Column = column; }

void WendrilException::InFile(std::optional<bool> is_code) {
  if (!is_code || state_->FormRecorded) return;
  state_->FormRecorded = true;
  state_->IsCode = *is_code;
}
bool WendrilException::FormRecorded() const noexcept { return state_->FormRecorded; }
bool WendrilException::IsCodeForm() const noexcept { return state_->IsCode; }

ErrorType* WendrilException::Declared() const noexcept { return state_->Declared.Get(); }
void WendrilException::SetDeclared(Ref<ErrorType> type) { state_->Declared = std::move(type); }
MapObject& WendrilException::Fields() const {
  State& s = *state_;
  std::call_once(s.FieldsOnce, [&s] {
    s.Fields = MapObject::Make();
    s.FieldsMade.store(true, std::memory_order_release);
  });
  return *s.Fields;
}

MapObject* WendrilException::FieldsIfAny() const noexcept {
  const State& s = *state_;
  return s.FieldsMade.load(std::memory_order_acquire) ? s.Fields.Get() : nullptr;
}

std::exception_ptr WendrilException::Cause() const noexcept { return state_->Cause; }
const WendrilException* WendrilException::CauseError() const noexcept {
  State& s = *state_;
  if (!s.Cause) return nullptr;
  std::call_once(s.CauseOnce, [&s]() noexcept {
    try {
      std::rethrow_exception(s.Cause);
    } catch (const WendrilException& e) {
      s.CauseError = e;
    } catch (...) {
      // A host exception: kept as the cause, not shown to scripts.
    }
  });
  return s.CauseError ? &*s.CauseError : nullptr;
}

std::optional<std::u16string> WendrilException::Location() const {
  std::u16string text;
  if (state_->File) {
    const std::u16string& path = *state_->File;
    const std::size_t slash = path.find_last_of(u"/\\");
    text = slash == std::u16string::npos ? path : path.substr(slash + 1);
  } else if (state_->Line != 0) {
    text = u"script";
  } else {
    return std::nullopt;
  }
  if (state_->Line > 0) text += u":" + std::u16string(Values::FormatNumber(state_->Line));
  if (state_->Column > 0) text += u":" + std::u16string(Values::FormatNumber(state_->Column));
  return text;
}

std::u16string WendrilException::ToString() const {
  const std::optional<std::u16string> location = Location();
  std::u16string text = location ? *location + u": " : std::u16string();
  return text + state_->Type + u": " + Message();
}

namespace {

// The entries every error's map has, in their order: keyed once for the process by the
// process's texts of the names, so that a map is made with them at once, without a lookup.
enum ErrorEntry : std::uint8_t {
  kType,
  kMessage,
  kLine,
  kColumn,
  kFile,
  kStatus,
  kCause,
  kEntries
};

const Value* ErrorKeys() {
  static const Value keys[kEntries] = {
      NameTable::Process().Get(u"type"), NameTable::Process().Get(u"message"),
      NameTable::Process().Get(u"line"), NameTable::Process().Get(u"column"),
      NameTable::Process().Get(u"file"), NameTable::Process().Get(u"status"),
      NameTable::Process().Get(u"cause")};
  return keys;
}

// One error's map, its cause's map already built.
Value ErrorMap(const WendrilException& error, Value cause) {
  Ref<ErrorValue> map = ErrorValue::MakeKeyed(error, ErrorKeys(), kEntries);
  map->FreshItem(kType) = Value::Text(error.Type());
  map->FreshItem(kMessage) = Value::Text(error.Message());
  if (error.Line() > 0) map->FreshItem(kLine) = Value::Number(error.Line());
  if (error.Column() > 0) map->FreshItem(kColumn) = Value::Number(error.Column());
  if (error.File()) map->FreshItem(kFile) = Value::Text(*error.File());
  if (const std::optional<std::int32_t> status = ErrorTypes::StatusOf(error)) {
    map->FreshItem(kStatus) = Value::Number(*status);
  }
  map->FreshItem(kCause) = std::move(cause);
  if (const MapObject* fields = error.FieldsIfAny()) map->SetAll(*fields);
  return Value::Object(std::move(map));
}

}  // namespace

Value WendrilException::ToValue() const {
  // Causes can chain arbitrarily deep: build the innermost map first.
  std::vector<const WendrilException*> chain;
  for (const WendrilException* e = this; e != nullptr; e = e->CauseError()) chain.push_back(e);
  Value cause;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) cause = ErrorMap(**it, std::move(cause));
  return cause;
}

}  // namespace Wendril::Core
