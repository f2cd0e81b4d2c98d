// Reads a multipart/form-data body (Beast has no reader of its own): the
// boundary from the content type, then each part's headers and content, in one
// linear pass over the body with limits on parts and part headers. Used by the
// page server's request reading; a fuzz target feeds it outside input.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Platform::Http {

// A body the reader refuses; the message says "limit" when a limit was passed.
class MultipartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MultipartPart {
  std::string Name;
  // Present for a file part (possibly empty: an empty file input).
  std::optional<std::string> FileName;
  std::string ContentType;
  // A view into the body given to `Read`.
  std::string_view Content;
};

struct MultipartLimits {
  std::size_t Parts = 1000;
  std::size_t PartHeaderBytes = 16 * 1024;
  // Longest text field value, in bytes.
  std::size_t ValueBytes = 1024 * 1024;
};

struct MultipartReader {
  // The boundary parameter of a multipart content type, or none.
  static std::optional<std::string> Boundary(std::string_view content_type);
  static std::vector<MultipartPart> Read(std::string_view body, std::string_view boundary,
                                         const MultipartLimits& limits);
};

}  // namespace Wendril::Platform::Http
