// A user-facing message in both script forms. It is written once in the XML
// form's vocabulary; the code form is derived on demand by rewriting the XML
// fragments in it through the script form converter (installed as a hook).
// A default-made Wording is null: "no message". Copies share one message.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Wendril::Syntax {

class Wording;

// A value put into a message that is neither text, a number nor a wording
// (a script value, say): it gives its own text form, or none.
class WordingObject {
 public:
  virtual ~WordingObject() = default;
  virtual std::optional<std::u16string> TextForm() const = 0;
};

// What the converter gives for one wrapped XML-form script: the trimmed or
// untrimmed code-form text (may be absent) and whether it warned.
struct CodeConversion {
  std::optional<std::u16string> Text;
  bool HasWarnings = false;
};

// Parses "<wendril>...</wendril>" as an XML-form script with directive
// expansion on and converts it to the code form. Answers nothing when the
// parse reported any diagnostic. Installed by the converter at start-up.
using CodeConverter = std::optional<CodeConversion> (*)(std::u16string_view xml_script);

class Wording {
 public:
  // One interpolated value, kept as given until a form is asked for.
  using Value = std::variant<std::monostate, std::u16string, Wording, int64_t, double, char16_t,
                             std::shared_ptr<const WordingObject>>;

  // Builds a message like an interpolated text: literal pieces and values.
  class Builder {
   public:
    Builder& AppendLiteral(std::u16string_view text);
    Builder& AppendFormatted(std::u16string_view text);
    Builder& AppendFormatted(const std::u16string& text) {
      return AppendFormatted(std::u16string_view(text));
    }
    Builder& AppendFormatted(const char16_t* text);
    Builder& AppendFormatted(const Wording& wording);
    Builder& AppendFormatted(std::shared_ptr<const WordingObject> object);
    Builder& AppendFormatted(std::nullptr_t);
    Builder& AppendFormatted(char16_t c);
    Builder& AppendFormatted(double number);
    // Formatted at once with a numeric format ("F2", "N0", "D3", "P1", "G",
    // "0.##", ...), invariant culture; the text is stored.
    Builder& AppendFormatted(int32_t number, std::u16string_view format);
    Builder& AppendFormatted(int64_t number, std::u16string_view format);
    Builder& AppendFormatted(double number, std::u16string_view format);
    template <typename T>
    requires std::is_integral_v<T> &&(!std::is_same_v<T, char16_t>)&&(!std::is_same_v<T, bool>)
        Builder& AppendFormatted(T number) {
      return AppendValue(Value(static_cast<int64_t>(number)));
    }
    Builder& AppendFormatted(bool flag) {
      return AppendValue(Value(std::u16string(flag ? u"True" : u"False")));
    }
    // Enumerations are stored by their number; give a name as text instead
    // when the message should show it.
    template <typename E>
    requires std::is_enum_v<E> Builder& AppendFormatted(E value) {
      return AppendFormatted(static_cast<std::underlying_type_t<E>>(value));
    }

    Wording Build() &&;
    Wording Build() const&;

   private:
    Builder& AppendValue(Value value);
    std::u16string template_;
    std::vector<Value> values_;
  };

  // Null.
  Wording() = default;
  Wording(std::nullptr_t) {}
  // Plain text: reads the same in both forms and is never rewritten. A null
  // pointer gives a null wording.
  Wording(std::u16string text);
  Wording(std::u16string_view text) : Wording(std::u16string(text)) {}
  Wording(const char16_t* text);
  // The two forms written out.
  Wording(std::u16string xml, std::u16string code);

  // Text in the XML form's vocabulary whose code form is derived. Nothing
  // gives null.
  static Wording Prose(std::optional<std::u16string_view> text);
  // One whole XML-form snippet (an element, say) converted as a unit.
  static Wording Snippet(std::optional<std::u16string_view> snippet);
  static Wording Of(Wording wording) { return wording; }

  // Interpolation in one call: a `const char16_t*` argument (a literal) is a
  // literal piece, everything else an interpolated value.
  template <typename... Parts>
  static Wording Format(const Parts&... parts) {
    Builder builder;
    (AppendPart(builder, parts), ...);
    return std::move(builder).Build();
  }

  bool IsNull() const { return !data_; }
  explicit operator bool() const { return data_ != nullptr; }
  // Whether both are the very same message (or both null).
  bool SameAs(const Wording& other) const { return data_ == other.data_; }

  // Each form is worked out once and cached. A null wording reads as empty.
  std::u16string Xml() const;
  std::u16string Code() const;
  std::u16string For(bool code_form) const { return code_form ? Code() : Xml(); }
  // The same text, moved out of a plain message that nothing else holds (a
  // report's, made for it), so it is not copied; this wording is null after.
  std::u16string TakeFor(bool code_form) &&;
  std::u16string ToString() const { return Xml(); }

  // As built: the template with its placeholders, the values, and the
  // snippet when the message is one.
  std::u16string_view TemplateText() const;
  const std::vector<Value>& Values() const;
  std::optional<std::u16string_view> SnippetText() const;

  // Joins the two; when either is null the other is returned itself.
  friend Wording operator+(const Wording& left, const Wording& right);
  Wording& operator+=(const Wording& other) { return *this = *this + other; }

  // The converter behind every code form. Until one is installed a message
  // keeps its XML fragments, with only its tags, pairs and words rewritten.
  static void SetCodeConverter(CodeConverter converter);
  static CodeConverter GetCodeConverter();

  struct Data;

 private:
  explicit Wording(std::shared_ptr<Data> data) : data_(std::move(data)) {}
  static void AppendPart(Builder& builder, const char16_t* literal) {
    builder.AppendLiteral(literal);
  }
  template <typename T>
  static void AppendPart(Builder& builder, const T& value) {
    builder.AppendFormatted(value);
  }

  std::shared_ptr<Data> data_;
};

}  // namespace Wendril::Syntax
