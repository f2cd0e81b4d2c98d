#include "Wendril.Core/Runtime/Values/CompiledRegex.h"

#include <ctime>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace Wendril::Core {

namespace {

// The limits stand in for a match time-out: ten million backtracking steps is well under a
// second of work on current machines, and patterns that need more are catastrophic ones.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
// Kibibytes of backtracking memory the interpreter may use for one match (64 MiB).
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

// The whole match, over every start position, stops after this long. The
// engine's own limits count per start position, so alone they let a pattern
// that fails everywhere run for minutes on a long text.
constexpr std::int64_t kMatchTimeNs = 1'000'000'000;

pcre2_code* Code(void* p) { return static_cast<pcre2_code*>(p); }

// The running match's deadline. One thread runs one match at a time, and the
// match context is shared by every thread, so the state lives here.
thread_local std::int64_t deadline_ns = 0;

// The coarse monotonic clock: a few nanoseconds to read, next to a match
// attempt's tens, and its few milliseconds of granularity are nothing beside
// a second.
std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Called by the engine at each start position (the callout put before the pattern).
int AtStartPosition(pcre2_callout_block*, void*) {
  return NowNs() < deadline_ns ? 0 : PCRE2_ERROR_MATCHLIMIT;
}

// Where the pattern's own items begin, after leading start-of-pattern
// settings such as (*UTF) or (*LIMIT_MATCH=10), which must stay first.
std::size_t AfterStartSettings(std::u16string_view pattern) {
  std::size_t at = 0;
  while (pattern.substr(at).starts_with(u"(*")) {
    std::size_t end = at + 2;
    while (end < pattern.size() && ((pattern[end] >= u'A' && pattern[end] <= u'Z') ||
                                    (pattern[end] >= u'0' && pattern[end] <= u'9') ||
                                    pattern[end] == u'_' || pattern[end] == u'='))
      ++end;
    if (end >= pattern.size() || pattern[end] != u')') break;
    at = end + 1;
  }
  return at;
}

pcre2_code* CompileText(std::u16string_view pattern, uint32_t flags, int& code,
                        PCRE2_SIZE& offset) {
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &code,
                       &offset, nullptr);
}

// The pattern with a callout before it that every start position passes,
// where the deadline is checked; null when that form does not compile (a
// comment under the x flag swallowing the closing parenthesis is retried
// with a line break before it).
pcre2_code* CompileWatched(std::u16string_view pattern, uint32_t flags) {
  const std::size_t body = AfterStartSettings(pattern);
  for (std::u16string_view close : {u")", u"\n)"}) {
    std::u16string watched(pattern.substr(0, body));
    watched += u"(?C1)(?:";
    watched += pattern.substr(body);
    watched += close;
    int code = 0;
    PCRE2_SIZE offset = 0;
    if (pcre2_code* compiled = CompileText(watched, flags, code, offset)) return compiled;
  }
  return nullptr;
}

struct MatchData {
  explicit MatchData(const pcre2_code* code)
      : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data); }
  pcre2_match_data* data;
};

}  // namespace

std::shared_ptr<const CompiledRegex> CompiledRegex::Compile(std::u16string_view pattern,
                                                            uint32_t options, CompileError& error) {
  // UCP: \d, \w and \s follow Unicode, as culture-invariant matching does. Invalid UTF-16
  // (lone surrogates) in a subject never matches a character but does not fail the match.
  uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (options & IgnoreCase) flags |= PCRE2_CASELESS;
  if (options & Multiline) flags |= PCRE2_MULTILINE;
  if (options & Singleline) flags |= PCRE2_DOTALL;
  if (options & IgnoreWhiteSpace) flags |= PCRE2_EXTENDED;
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled = CompileText(pattern, flags, code, offset);
  if (compiled == nullptr) {
    PCRE2_UCHAR buffer[256];
    int length = pcre2_get_error_message(code, buffer, 256);
    error.Code = code;
    error.Offset = offset;
    error.Message.assign(reinterpret_cast<const char16_t*>(buffer),
                         length > 0 ? static_cast<size_t>(length) : 0);
    error.MissingClosingParenthesis = code == PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS;
    return nullptr;
  }
  // The pattern as written decides whether it is valid and where its errors
  // lie; the watched form, when it compiles, is the one that matches.
  if (pcre2_code* watched = CompileWatched(pattern, flags)) {
    pcre2_code_free(compiled);
    compiled = watched;
  }
  std::shared_ptr<CompiledRegex> regex(new CompiledRegex());
  regex->pattern_ = pattern;
  regex->options_ = options;
  regex->code_ = compiled;
  regex->jit_ = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0;
  auto* context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(context, kMatchLimit);
  pcre2_set_depth_limit(context, kDepthLimit);
  pcre2_set_heap_limit(context, kHeapLimitKiB);
  pcre2_set_callout(context, &AtStartPosition, nullptr);
  regex->match_context_ = context;
  pcre2_pattern_info(compiled, PCRE2_INFO_CAPTURECOUNT, &regex->group_count_);
  uint32_t name_count = 0;
  uint32_t entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(compiled, PCRE2_INFO_NAMECOUNT, &name_count);
  pcre2_pattern_info(compiled, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(compiled, PCRE2_INFO_NAMETABLE, &table);
  for (uint32_t i = 0; i < name_count; ++i) {
    PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entry_size;
    // A 16-bit name-table entry: the group number, then the name ending in NUL.
    std::u16string name(reinterpret_cast<const char16_t*>(entry + 1));
    regex->names_.push_back({std::move(name), entry[0]});
  }
  return regex;
}

CompiledRegex::~CompiledRegex() {
  pcre2_match_context_free(static_cast<pcre2_match_context*>(match_context_));
  pcre2_code_free(Code(code_));
}

bool CompiledRegex::Run(std::u16string_view subject, size_t start, RegexMatch* match) const {
  MatchData data(Code(code_));
  auto* context = static_cast<pcre2_match_context*>(match_context_);
  auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
  const std::int64_t outer = deadline_ns;
  deadline_ns = NowNs() + kMatchTimeNs;
  struct Restore {
    std::int64_t saved;
    ~Restore() { deadline_ns = saved; }
  } restore{outer};
  int rc = pcre2_match(Code(code_), text, subject.size(), start, jit_ ? 0 : PCRE2_NO_JIT, data.data,
                       context);
  // The JIT's own stack is small; a pattern that outgrows it is matched again by the
  // interpreter, whose heap and depth limits then decide.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
    rc = pcre2_match(Code(code_), text, subject.size(), start, PCRE2_NO_JIT, data.data, context);
  if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL) return false;
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
      rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_NOMEMORY)
    throw RegexLimitExceeded();
  if (rc < 0) return false;
  if (match != nullptr) {
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.data);
    match->Groups.assign(group_count_ + 1, std::nullopt);
    for (uint32_t i = 0; i <= group_count_ && i < static_cast<uint32_t>(rc); ++i) {
      if (ovector[std::size_t{2} * i] == PCRE2_UNSET) continue;
      match->Groups[i] =
          RegexMatch::Span{ovector[std::size_t{2} * i],
                           ovector[std::size_t{2} * i + 1] - ovector[std::size_t{2} * i]};
    }
  }
  return true;
}

bool CompiledRegex::Match(std::u16string_view subject, size_t start, RegexMatch& match) const {
  if (start > subject.size()) return false;
  return Run(subject, start, &match);
}

bool CompiledRegex::IsMatch(std::u16string_view subject) const { return Run(subject, 0, nullptr); }

}  // namespace Wendril::Core
