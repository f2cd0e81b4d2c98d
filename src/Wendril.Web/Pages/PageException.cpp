/*
 * Turns a page error into a script error, splitting its location into file and line.
 */
#include "Wendril.Web/Pages/PageException.h"

namespace Wendril::Web {

Core::WendrilException PageException::ToWendrilError() const {
  auto at = [this](Core::WendrilException& error) {
    if (!Location) return;
    const size_t colon = Location->rfind(u':');
    if (colon == std::u16string::npos) {
      error.SetFile(*Location);
      return;
    }
    error.SetFile(Location->substr(0, colon));
    std::int32_t line = 0;
    for (char16_t c : Location->substr(colon + 1)) {
      if (c < u'0' || c > u'9') return;
      line = line * 10 + (c - u'0');
    }
    error.SetLine(line);
  };
  // An unchanged message means the script error still tells the whole story, so its type and cause
  // are kept.
  if (Inner && Inner->Message() == Message) {
    if (!Location) return *Inner;
    Core::WendrilException error(Message, Inner->Type(), Inner->Cause());
    at(error);
    return error;
  }
  Core::WendrilException error(Message, u"Page");
  at(error);
  return error;
}

}  // namespace Wendril::Web
