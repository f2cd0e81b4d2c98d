// The steps behind Wording's two forms: filling placeholders and rewriting an
// XML-form message into the code form's vocabulary. Used by Wording only;
// public so that each step can be tested on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Syntax::WordingRewrite {

// The reserved private-use characters around placeholders and kept pieces.
inline constexpr char16_t kOpen = u'\uE000';
inline constexpr char16_t kClose = u'\uE001';

// One attribute of a tag: its name and its value, when it has one.
using Attribute = std::pair<std::u16string, std::optional<std::u16string>>;

// Every placeholder replaced by its value's text in the wanted form.
std::u16string Fill(std::u16string_view text, const std::vector<Wording::Value>& values,
                    bool code_form);
// The whole template rewritten for the code form.
std::u16string ForCode(std::u16string_view text, const std::vector<Wording::Value>& values);
// A snippet converted as a unit, else read as prose in the code form.
std::u16string SnippetAsCode(std::u16string_view snippet);
// XML-form text converted to one line of code, or nothing.
std::optional<std::u16string> WholeAsCode(std::u16string_view xml);
// One element with valued attributes converted to one line of code, or nothing.
std::optional<std::u16string> Converted(std::u16string_view name,
                                        const std::vector<Attribute>& attributes);
// A tag in the code form: its name, then its arguments.
std::u16string TagAsCode(std::u16string_view name, const std::vector<Attribute>& attributes);
// An attribute value as a code-form value: kept when it already reads as one,
// else quoted.
std::u16string ValueAsCode(std::u16string_view text);
// "element" and "attribute" (with "an", a plural, a capital) as "statement"
// and "argument".
std::u16string WordAsCode(std::u16string_view match, bool has_article, std::u16string_view word,
                          std::u16string_view plural);

}  // namespace Wendril::Syntax::WordingRewrite
