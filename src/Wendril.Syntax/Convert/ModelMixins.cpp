/*
 * Looks a model option up by exact, case-sensitive match and builds its message from that same
 * table, so the mixin named always agrees with the lookup.
 */
#include "Wendril.Syntax/Convert/ModelMixins.h"

namespace Wendril::Syntax {

std::optional<std::u16string_view> ModelMixins::MixinOf(std::u16string_view option) {
  if (option == u"timestamps") return u"Timestamps";
  if (option == u"soft_deletes") return u"SoftDeletes";
  return std::nullopt;
}

std::u16string ModelMixins::Message(std::u16string_view option,
                                    std::optional<std::u16string_view> model) {
  // Callers pass only options of the table; any other names itself.
  const std::u16string_view mixin = MixinOf(option).value_or(option);
  // For "soft_deletes" and "Order" the text ends "model Order extends SoftDeletes { ... }.", with
  // the mixin named twice.
  std::u16string out(option);
  out += u" is now the ";
  out += mixin;
  out += u" mixin from Wendril.Data: model ";
  out += model ? *model : u"Post";
  out += u" extends ";
  out += mixin;
  out += u" { ... }.";
  return out;
}

}  // namespace Wendril::Syntax
