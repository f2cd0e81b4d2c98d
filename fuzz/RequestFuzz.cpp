// Feeds arbitrary bytes to request reading as the server does it: the request parser with the
// server's limits and checks, then the query and, for multipart bodies, the multipart reader.
// Nothing may crash; a refusal is one of the server's statuses; every part lies inside its body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Http/MultipartReader.h"
#include "Platform/Http/RequestReader.h"
#include "Platform/Http/UrlText.h"

using namespace Wendril::Platform::Http;

namespace {

// Past a few header limits, larger inputs only repeat what smaller ones reach.
constexpr size_t kMaxInput = 128 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ServerLimits limits;
  limits.HeaderBytes = 4096;
  limits.BodyBytes = 64 * 1024;
  HttpRequest request;
  int status = RequestReader::Read(bytes, limits, request);
  if (status != 0 && status != 400 && status != 413 && status != 431) std::abort();
  if (status != 0) return 0;
  if (!UrlText::IsCleanTarget(request.Target)) std::abort();
  for (const auto& [name, value] : UrlText::Pairs(UrlText::QueryOf(request.Target))) {
    if (name.empty()) std::abort();
  }
  auto type = request.Header("content-type");
  if (!type) return 0;
  auto boundary = MultipartReader::Boundary(*type);
  if (!boundary) return 0;
  MultipartLimits part_limits;
  part_limits.Parts = 64;
  try {
    auto parts = MultipartReader::Read(request.Body, *boundary, part_limits);
    if (parts.size() > part_limits.Parts) std::abort();
    const char* start = request.Body.data();
    for (const auto& part : parts) {
      if (part.Content.data() < start ||
          part.Content.data() + part.Content.size() > start + request.Body.size()) {
        std::abort();
      }
    }
  } catch (const MultipartError&) {
  }
  return 0;
}
