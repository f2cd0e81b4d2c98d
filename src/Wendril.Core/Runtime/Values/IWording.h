// A message in both script forms, as errors carry it. The message class of
// the syntax layer is adapted to this interface; plain text reads the same in
// both forms (`PlainWording`).
#pragma once

#include <memory>
#include <string>

namespace Wendril::Core {

class IWording {
 public:
  virtual ~IWording() = default;
  // The markup-form text.
  virtual std::u16string Xml() const = 0;
  // The code-form text.
  virtual std::u16string Code() const = 0;
};

using WordingPtr = std::shared_ptr<const IWording>;

// Text that reads the same in both forms.
class PlainWording final : public IWording {
 public:
  explicit PlainWording(std::u16string text) : text_(std::move(text)) {}
  static WordingPtr Of(std::u16string text) {
    return std::make_shared<PlainWording>(std::move(text));
  }
  std::u16string Xml() const override { return text_; }
  std::u16string Code() const override { return text_; }

 private:
  std::u16string text_;
};

// A message whose two forms are written out.
class TwoFormWording final : public IWording {
 public:
  TwoFormWording(std::u16string xml, std::u16string code)
      : xml_(std::move(xml)), code_(std::move(code)) {}
  std::u16string Xml() const override { return xml_; }
  std::u16string Code() const override { return code_; }

 private:
  std::u16string xml_;
  std::u16string code_;
};

}  // namespace Wendril::Core
