/*
 * Checks the notice for a schema word that became a mixin, where the model is called Post unless
 * the caller names one, and that an unrelated word such as table maps to no mixin.
 */
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Convert/ModelMixins.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

TEST(ModelMixinsTest, Messages) {
  EXPECT_EQ(Utf8::Encode(ModelMixins::Message(u"soft_deletes")),
            "soft_deletes is now the SoftDeletes mixin from Wendril.Data: model Post extends "
            "SoftDeletes { ... }.");
  EXPECT_EQ(Utf8::Encode(ModelMixins::Message(u"timestamps", u"Order")),
            "timestamps is now the Timestamps mixin from Wendril.Data: model Order extends "
            "Timestamps { ... }.");
  EXPECT_FALSE(ModelMixins::MixinOf(u"table").has_value());
}

}  // namespace
}  // namespace Wendril::Syntax
