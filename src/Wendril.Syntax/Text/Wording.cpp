/*
 * Holds messages as a template plus numbered values and turns them into an XML or a code form only
 * when one is asked for. A Builder collects literals and values, and Build moves them into a Data
 * block that the Wording keeps by shared pointer. Xml and Code fill that block's caches through
 * WordingRewrite, once per form, while plain text skips this and returns its template. A Wording
 * without a block is the empty one and reads as empty text, so each reader tests for the block
 * first.
 */
#include "Wendril.Syntax/Text/Wording.h"

#include <atomic>
#include <charconv>
#include <mutex>

#include "Wendril.Syntax/Text/NumberFormat.h"
#include "Wendril.Syntax/Text/WordingRewrite.h"

namespace Wendril::Syntax {

// Apart from the caches, the fields are set while a wording is made. TakeFor is the exception: it
// empties the template, and only of a block that nobody else holds.
struct Wording::Data {
  std::u16string Template;
  std::vector<Value> Values;
  std::optional<std::u16string> Snippet;
  // Each form is worked out at most once; racing readers wait for the first.
  mutable std::once_flag XmlOnce;
  // A flag for each form, so asking for one never works out the other.
  mutable std::once_flag CodeOnce;
  mutable std::u16string XmlCache;
  mutable std::u16string CodeCache;
  // Plain text reads the same in both forms: its template is both, kept once.
  bool Plain = false;
};

namespace {

// One converter for the whole process, null until one is set; atomic so that threads may read it
// while another sets it.
std::atomic<CodeConverter> g_converter{nullptr};

void AppendPlaceholder(std::u16string& out, size_t index) {
  // A 64-bit index has at most 20 digits, so the conversion cannot run out of room. `to_chars`
  // writes no terminator, hence the append by range.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  out += WordingRewrite::kOpen;
  out.append(digits, end);
  out += WordingRewrite::kClose;
}

// A wording whose caches are already filled, so it never computes.
std::shared_ptr<Wording::Data> Fixed(std::u16string xml, std::u16string code) {
  auto data = std::make_shared<Wording::Data>();
  // The template takes a copy first, because `xml` is moved away on the next line.
  data->Template = xml;
  std::call_once(data->XmlOnce, [&] { data->XmlCache = std::move(xml); });
  std::call_once(data->CodeOnce, [&] { data->CodeCache = std::move(code); });
  return data;
}

// Plain text is stored once and never computed: errors are made in loops,
// and a message is often built only to be caught and dropped.
std::shared_ptr<Wording::Data> PlainText(std::u16string text) {
  auto data = std::make_shared<Wording::Data>();
  data->Template = std::move(text);
  data->Plain = true;
  return data;
}

}  // namespace

// ---- Builder

Wording::Builder& Wording::Builder::AppendLiteral(std::u16string_view text) {
  // Goes into the template itself, where the text overload of AppendFormatted stores a value and
  // leaves only a placeholder.
  template_ += text;
  return *this;
}

Wording::Builder& Wording::Builder::AppendValue(Value value) {
  // The index is the count before the value is pushed, so the first value is 0 and each
  // placeholder matches its place in `values_`. Swapping these two lines would shift every index
  // by one.
  AppendPlaceholder(template_, values_.size());
  values_.push_back(std::move(value));
  return *this;
}

Wording::Builder& Wording::Builder::AppendFormatted(std::u16string_view text) {
  return AppendValue(Value(std::u16string(text)));
}

Wording::Builder& Wording::Builder::AppendFormatted(const char16_t* text) {
  // Null still adds an empty value and its placeholder, so the numbering holds and a null pointer
  // is never read as a string.
  return AppendValue(text ? Value(std::u16string(text)) : Value());
}

Wording::Builder& Wording::Builder::AppendFormatted(const Wording& wording) {
  return AppendValue(wording ? Value(wording) : Value());
}

Wording::Builder& Wording::Builder::AppendFormatted(std::shared_ptr<const WordingObject> object) {
  return AppendValue(object ? Value(std::move(object)) : Value());
}

Wording::Builder& Wording::Builder::AppendFormatted(std::nullptr_t) { return AppendValue(Value()); }

Wording::Builder& Wording::Builder::AppendFormatted(char16_t c) { return AppendValue(Value(c)); }

Wording::Builder& Wording::Builder::AppendFormatted(double number) {
  return AppendValue(Value(number));
}

Wording::Builder& Wording::Builder::AppendFormatted(int32_t number, std::u16string_view format) {
  // With a format, the number becomes text right away; the overload for a double without one
  // stores the number itself.
  return AppendValue(Value(NumberFormat::Integer(number, format)));
}

Wording::Builder& Wording::Builder::AppendFormatted(int64_t number, std::u16string_view format) {
  return AppendValue(Value(NumberFormat::Integer(number, format)));
}

Wording::Builder& Wording::Builder::AppendFormatted(double number, std::u16string_view format) {
  return AppendValue(Value(NumberFormat::Real(number, format)));
}

// Empties the builder by moving its parts out, so it is for a builder that is done with.
Wording Wording::Builder::Build() && {
  auto data = std::make_shared<Data>();
  data->Template = std::move(template_);
  data->Values = std::move(values_);
  return Wording(std::move(data));
}

// Copies the builder and builds from the temporary, which picks the overload above; this builder
// can go on being used.
Wording Wording::Builder::Build() const& { return Builder(*this).Build(); }

// ---- Making

Wording::Wording(std::u16string text) : data_(PlainText(std::move(text))) {}

Wording::Wording(const char16_t* text) {
  if (text) data_ = PlainText(text);
}

Wording::Wording(std::u16string xml, std::u16string code)
    : data_(Fixed(std::move(xml), std::move(code))) {}

// Unlike the text constructors, this leaves Plain unset, so both forms pass through WordingRewrite
// even though there are no values.
Wording Wording::Prose(std::optional<std::u16string_view> text) {
  if (!text) return Wording();
  auto data = std::make_shared<Data>();
  data->Template = std::u16string(*text);
  return Wording(std::move(data));
}

Wording Wording::Snippet(std::optional<std::u16string_view> snippet) {
  if (!snippet) return Wording();
  auto data = std::make_shared<Data>();
  data->Template = std::u16string(*snippet);
  data->Snippet = std::u16string(*snippet);
  // The XML form is the snippet as given and must not be run through Fill, so its flag is used up
  // here. The code form is still worked out on demand.
  std::call_once(data->XmlOnce, [&] { data->XmlCache = std::u16string(*snippet); });
  return Wording(std::move(data));
}

// An empty side returns the other unchanged. Otherwise both become values of a new wording whose
// template is two placeholders, so in a + b + c the first sum is nested as one value.
Wording operator+(const Wording& left, const Wording& right) {
  if (!left) return right;
  if (!right) return left;
  Wording::Builder builder;
  builder.AppendFormatted(left).AppendFormatted(right);
  return std::move(builder).Build();
}

// ---- Reading

std::u16string Wording::Xml() const {
  if (!data_) return {};
  const Data& d = *data_;
  if (d.Plain) return d.Template;
  // If the fill throws, the flag stays unset and the next call tries again. The caller gets a
  // copy, so the cache is not exposed to changes.
  std::call_once(d.XmlOnce,
                 [&] { d.XmlCache = WordingRewrite::Fill(d.Template, d.Values, false); });
  return d.XmlCache;
}

std::u16string Wording::Code() const {
  if (!data_) return {};
  const Data& d = *data_;
  if (d.Plain) return d.Template;
  std::call_once(d.CodeOnce, [&] {
    d.CodeCache = d.Snippet ? WordingRewrite::SnippetAsCode(*d.Snippet)
                            : WordingRewrite::ForCode(d.Template, d.Values);
  });
  return d.CodeCache;
}

std::u16string Wording::TakeFor(bool code_form) && {
  // The template may be moved out only when this is the sole owner; another Wording sharing the
  // block would otherwise lose its text. Both paths leave this one empty.
  if (data_ && data_->Plain && data_.use_count() == 1) {
    std::u16string text = std::move(data_->Template);
    data_.reset();
    return text;
  }
  std::u16string text = For(code_form);
  data_.reset();
  return text;
}

// The view points into the shared block and is good only while some Wording holds that block.
std::u16string_view Wording::TemplateText() const {
  return data_ ? std::u16string_view(data_->Template) : std::u16string_view();
}

const std::vector<Wording::Value>& Wording::Values() const {
  // Gives the returned reference something lasting to refer to when there is no block.
  static const std::vector<Value> none;
  return data_ ? data_->Values : none;
}

std::optional<std::u16string_view> Wording::SnippetText() const {
  if (!data_ || !data_->Snippet) return std::nullopt;
  return std::u16string_view(*data_->Snippet);
}

void Wording::SetCodeConverter(CodeConverter converter) { g_converter.store(converter); }

CodeConverter Wording::GetCodeConverter() { return g_converter.load(); }

}  // namespace Wendril::Syntax
