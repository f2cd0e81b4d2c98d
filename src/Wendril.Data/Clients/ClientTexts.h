// Texts the server clients exchange with their servers: numbers, date-times and the loading of
// a client library on first use (so a script that never talks to a server never loads it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Wendril.Data/Clients/DbValue.h"

namespace Wendril::Data::ClientTexts {

// "yyyy-MM-dd HH:mm:ss.ffffff" of a date-time's ticks (microseconds, as the servers keep).
std::string DateText(std::int64_t ticks);
// Ticks of "yyyy-MM-dd HH:mm:ss[.ffffff]" (a zone part after it is ignored); false when the
// text is no date-time.
bool ParseDate(std::string_view text, std::int64_t& ticks);
// The shortest text that reads back as the same double.
std::string DoubleText(double value);
// A number column's text read as a value: whole numbers as integers, others as the kind asked.
DbValue WholeOr(std::string_view text, DbValue::Kind otherwise);
// The library opened with dlopen, or null with `error` set.
void* LoadLibrary(const char* const* names, std::u16string& error);
void* Symbol(void* library, const char* name);

}  // namespace Wendril::Data::ClientTexts
