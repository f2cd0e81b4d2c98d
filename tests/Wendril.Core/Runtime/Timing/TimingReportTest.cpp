/*
 * Checks the texts made from a recorder's timings: the summary tables, the JSON summary, and the
 * trace and profile files for Perfetto and speedscope. Tests that record put a fake clock into a
 * TimingRecorder, enter and leave keys while moving the time by hand, and then compare the output,
 * in places character for character. The time is one variable shared by all of them, so each sets
 * it back to 0 before it records. setenv and mkdtemp make these tests need a POSIX system.
 */
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Timing/TimingReport.h"

namespace Wendril::Core {
namespace {

namespace R = TimingReport;

// Counted in nanoseconds: 413'000 here is shown as 413 µs in the tables and as 0.413 in the file's
// milliseconds.
std::int64_t now = 0;
std::int64_t FakeClock() { return now; }

TEST(TimingReport, SmallFormats) {
  struct Case {
    std::int64_t Span;
    const char16_t* Text;
  };
  // The unit is chosen before rounding, so 999'500 is still below a millisecond and shows as 1000
  // µs. Milliseconds have two decimals below ten and one from there on, as in 9.99 and 74.0.
  // 1'005'000 must round up to 1.01, although 1.005 as a double lies just under the half. Seconds
  // don't turn into minutes.
  const Case cases[] = {
      {413'000, u"413 \u00b5s"},  {999'499, u"999 \u00b5s"},     {999'500, u"1000 \u00b5s"},
      {1'140'000, u"1.14 ms"},    {9'994'000, u"9.99 ms"},       {74'000'000, u"74.0 ms"},
      {999'940'000, u"999.9 ms"}, {2'500'000'000, u"2.50 s"},    {0, u"0 \u00b5s"},
      {1'005'000, u"1.01 ms"},    {125'000'000'000, u"125.00 s"}};
  for (const Case& c : cases) EXPECT_EQ(R::Format(c.Span), c.Text) << c.Span;
  EXPECT_EQ(R::Count(21'891), u"21,891");
  EXPECT_EQ(R::Count(1'000'000), u"1,000,000");
  EXPECT_EQ(R::Count(999), u"999");
  // Less than one tick (100 ns) of a whole has no share.
  EXPECT_EQ(R::Share(5, 99), u"-");
  EXPECT_EQ(R::Share(124, 1000), u"12.4%");
  // 76 ms of 2.5 s is 3.04%, which rounds to one decimal and keeps its zero.
  EXPECT_EQ(R::Share(76'000'000, 2'500'000'000), u"3.0%");
  EXPECT_EQ(R::Kind(TimingKind::Element), u"element");
  EXPECT_EQ(R::Short(u"/p/app.wendril"), u"app.wendril");
  // A backslash parts folders as well as a slash does, whatever system the report is made on. A
  // text with neither comes back whole, and an absent one stays absent.
  EXPECT_EQ(R::Short(u"C:\\p\\app.wendril"), u"app.wendril");
  EXPECT_EQ(R::Short(u"run"), u"run");
  EXPECT_EQ(R::Short(std::nullopt), std::nullopt);
}

TEST(TimingReport, FileNamesChooseTheForm) {
  struct Case {
    const char16_t* Name;
    bool Ok;
    TimingFileFormat Format;
  };
  // Case doesn't matter, and the part just before .json picks the form, with a summary when that
  // part is nothing special. A bare .json has no name before the ending and is refused, also when
  // a folder comes before it.
  const Case cases[] = {{u"timings.json", true, TimingFileFormat::Summary},
                        {u"TIMINGS.JSON", true, TimingFileFormat::Summary},
                        {u"out/t.trace.json", true, TimingFileFormat::ChromeTrace},
                        {u"run.speedscope.json", true, TimingFileFormat::Speedscope},
                        {u"x.json", true, TimingFileFormat::Summary},
                        {u".json", false, TimingFileFormat::Summary},
                        {u"out/.json", false, TimingFileFormat::Summary},
                        {u"timings.txt", false, TimingFileFormat::Summary}};
  for (const Case& c : cases) {
    R::FileCheck check = R::FormatOf(c.Name);
    EXPECT_EQ(check.Ok, c.Ok) << check.Message.size();
    // The form is compared only for accepted names; for the others the value in the table is a
    // filler.
    if (c.Ok) {
      EXPECT_EQ(check.Format, c.Format);
    }
  }
  EXPECT_EQ(R::FormatOf(u"timings.txt").Message,
            u"--timings writes a .json file, such as timings.json (a summary), timings.trace.json "
            u"(for Perfetto or chrome://tracing) or timings.speedscope.json (for speedscope), not "
            u"'timings.txt'.");
}

// A parse phase, a run holding a recursive function and a method, kept to
// three events so the rest are dropped.
class Recorded : public ::testing::Test {
 protected:
  // Plays a fixed timeline in nanoseconds: parse from 0 to 413,000, run from there to 76,413,000,
  // and inside run a fib from 500,000 to 1,640,000 and a sort from 2,000,000 to 2,074,000. The
  // expected numbers in the tests below all derive from these times, so a change here changes them
  // too.
  void SetUp() override {
    // The last argument overwrites a value already set, so the terminal that runs the tests can't
    // change the expected layout.
    setenv("COLUMNS", "80", 1);
    now = 0;
    recorder_.SetClock(FakeClock);
    TimingKey& parse = recorder_.Key(TimingKind::Phase, u"parse");
    TimingKey& run = recorder_.Key(TimingKind::Phase, u"run");
    TimingKey& fib = recorder_.Key(TimingKind::Function, u"fib", u"app.wendril:2");
    TimingKey& sort = recorder_.Key(TimingKind::Method, u"list->sort");
    auto parsing = recorder_.Enter(parse, u"/p/app.wendril");
    now = 413'000;
    parsing.Leave();
    auto running = recorder_.Enter(run, u"/p/app.wendril");
    now = 500'000;
    auto outer = recorder_.Enter(fib);
    now = 600'000;
    // A recursive call that takes no time. It raises the count of fib to 2 but leaves the total at
    // 1.14 ms, so the average is 570 µs.
    recorder_.Enter(fib).Leave();
    now = 700'000;
    now = 1'640'000;
    outer.Leave();
    now = 2'000'000;
    auto sorting = recorder_.Enter(sort);
    now = 2'074'000;
    sorting.Leave();
    now = 76'413'000;
    // Calls are kept as they end: parse, the inner fib and the outer fib fill the three places, so
    // sort and run, which end later, are the 2 dropped. The own time of run is 76 ms less 1.14 ms
    // for fib and 0.074 ms for sort, which is 74.786 ms.
    running.Leave();
    // The clock goes on after run has ended, so the whole is 2.50 s and run has a share of only
    // 3.0%.
    now = 2'500'000'000;
  }
  TimingRecorder recorder_{3};
};

TEST_F(Recorded, TheSummaryTables) {
  Output::StringWriter writer;
  // sort is in the table of own times, which uses the totals, but not among the slowest calls,
  // which need a kept event. Of the three kept ones, parse is a phase and the inner fib lies
  // within the outer, so one row remains. Its At is the start, 500 µs after the clock's zero.
  R::WriteSummary(writer, recorder_, u"t.json");
  EXPECT_EQ(writer.Text(),
            u"\n"
            u"Timings (2.50 s in all)\n"
            u"  ┌───────┬───────┬─────────┬───────┐\n"
            u"  │ Phase │ Times │ Time    │ Share │\n"
            u"  ├───────┼───────┼─────────┼───────┤\n"
            u"  │ parse │     1 │  413 µs │  0.0% │\n"
            u"  │ run   │     1 │ 76.0 ms │  3.0% │\n"
            u"  └───────┴───────┴─────────┴───────┘\n"
            u"\n"
            u"Most time of their own  (own: not counting the calls they made)\n"
            u"  ┌──────────┬───────────────────┬───────┬─────────┬─────────┬─────────┬─────────┐\n"
            u"  │ Kind     │ Name              │ Calls │ Total   │ Own     │ Average │ Longest │\n"
            u"  ├──────────┼───────────────────┼───────┼─────────┼─────────┼─────────┼─────────┤\n"
            u"  │ function │ fib app.wendril:2 │     2 │ 1.14 ms │ 1.14 ms │  570 µs │ 1.14 ms │\n"
            u"  │ method   │ list->sort        │     1 │   74 µs │   74 µs │   74 µs │   74 µs │\n"
            u"  └──────────┴───────────────────┴───────┴─────────┴─────────┴─────────┴─────────┘\n"
            u"\n"
            u"Slowest single calls\n"
            u"  ┌──────────┬───────────────────┬─────────┬────────┐\n"
            u"  │ Kind     │ Name              │ Time    │ At     │\n"
            u"  ├──────────┼───────────────────┼─────────┼────────┤\n"
            u"  │ function │ fib app.wendril:2 │ 1.14 ms │ 500 µs │\n"
            u"  └──────────┴───────────────────┴─────────┴────────┘\n"
            u"  The trace keeps the first 3 calls; 2 more are in the totals only.\n"
            u"  Saved ................................................................ t.json\n"
            u"\n");
}

TEST_F(Recorded, WithoutAFileThereIsNoSavedLine) {
  Output::StringWriter writer;
  R::WriteSummary(writer, recorder_, std::nullopt);
  EXPECT_EQ(writer.Text().find(u"Saved"), std::u16string::npos);
}

TEST_F(Recorded, TheSummaryFile) {
  std::u16string json = R::SummaryJson(recorder_, {u"--timings", u"t.json", u"app.wendril"});
  // The start is the machine's clock; everything else is fixed.
  const std::size_t started = json.find(u"  \"started\": \"");
  // An ASSERT, because erase below would throw if the position were npos.
  ASSERT_NE(started, std::u16string::npos);
  // Removes the whole line, newline included, so that the rest can be compared as one text. Phases
  // are sorted by total here, so run comes before parse, unlike in the table. sort has no where,
  // as its key was made without one.
  json.erase(started, json.find(u'\n', started) + 1 - started);
  EXPECT_EQ(json,
            u"{\n"
            u"  \"version\": 1,\n"
            u"  \"wendril\": \"dev\",\n"
            u"  \"command\": \"--timings t.json app.wendril\",\n"
            u"  \"wall_ms\": 2500,\n"
            u"  \"phases\": [\n"
            u"    {\n"
            u"      \"name\": \"run\",\n"
            u"      \"count\": 1,\n"
            u"      \"total_ms\": 76,\n"
            u"      \"self_ms\": 74.786,\n"
            u"      \"max_ms\": 76\n"
            u"    },\n"
            u"    {\n"
            u"      \"name\": \"parse\",\n"
            u"      \"count\": 1,\n"
            u"      \"total_ms\": 0.413,\n"
            u"      \"self_ms\": 0.413,\n"
            u"      \"max_ms\": 0.413\n"
            u"    }\n"
            u"  ],\n"
            u"  \"calls\": [\n"
            u"    {\n"
            u"      \"kind\": \"function\",\n"
            u"      \"name\": \"fib\",\n"
            u"      \"where\": \"app.wendril:2\",\n"
            u"      \"count\": 2,\n"
            u"      \"total_ms\": 1.14,\n"
            u"      \"self_ms\": 1.14,\n"
            u"      \"average_ms\": 0.57,\n"
            u"      \"max_ms\": 1.14\n"
            u"    },\n"
            u"    {\n"
            u"      \"kind\": \"method\",\n"
            u"      \"name\": \"list->sort\",\n"
            u"      \"count\": 1,\n"
            u"      \"total_ms\": 0.074,\n"
            u"      \"self_ms\": 0.074,\n"
            u"      \"average_ms\": 0.074,\n"
            u"      \"max_ms\": 0.074\n"
            u"    }\n"
            u"  ],\n"
            u"  \"slowest\": [\n"
            u"    {\n"
            u"      \"kind\": \"function\",\n"
            u"      \"name\": \"fib\",\n"
            u"      \"where\": \"app.wendril:2\",\n"
            u"      \"thread\": 1,\n"
            u"      \"start_ms\": 0.5,\n"
            u"      \"duration_ms\": 1.14\n"
            u"    }\n"
            u"  ],\n"
            u"  \"dropped_events\": 2\n"
            u"}");
}

TEST(TimingReport, ATraceAndAProfile) {
  now = 0;
  TimingRecorder recorder;
  recorder.SetClock(FakeClock);
  TimingKey& run = recorder.Key(TimingKind::Phase, u"run");
  TimingKey& work = recorder.Key(TimingKind::Function, u"work", u"app.wendril:3");
  auto running = recorder.Enter(run, u"/p/app.wendril");
  now = 1'000;
  // The calls run from 1,000 to 3,500 and from 3,500 to 6,000 ns, which both files write in
  // microseconds. The second starts at the very moment the first ends, so the profile must close
  // the frame at 3.5 before it opens it again, or the two would seem nested.
  for (int i = 0; i < 2; ++i) {
    auto call = recorder.Enter(work);
    now += 2'500;
    call.Leave();
  }
  now = 10'000;
  running.Leave();
  // Starts at 2,000 and ends at the current time, 10,000. The trace writes it as a begin and an
  // end joined by an id, since requests may overlap, while calls on a thread nest and are each one
  // event with a duration.
  recorder.Detached(TimingKind::Request, u"GET /", u"200", 2'000);
  const std::vector<std::u16string> arguments = {u"serve"};
  EXPECT_EQ(
      R::ChromeTrace(recorder, arguments),
      u"{\"displayTimeUnit\":\"ms\",\"traceEvents\":["
      u"{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"args\":{\"name\":\"wendril serve\"}},"
      u"{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":0,\"args\":{\"name\":\"requests\"}"
      u"},"
      u"{\"name\":\"GET /\",\"cat\":\"request\",\"ph\":\"b\",\"id\":1,\"ts\":2,\"pid\":1,\"tid\":0,"
      u"\"args\":{\"detail\":\"200\"}},"
      u"{\"name\":\"GET "
      u"/\",\"cat\":\"request\",\"ph\":\"e\",\"id\":1,\"ts\":10,\"pid\":1,\"tid\":0},"
      u"{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":1,\"args\":{\"name\":\"main\"}},"
      u"{\"name\":\"run\",\"cat\":\"phase\",\"ph\":\"X\",\"ts\":0,\"dur\":10,\"pid\":1,\"tid\":1,"
      u"\"args\":{\"detail\":\"/p/app.wendril\"}},"
      u"{\"name\":\"work app.wendril:3\",\"cat\":\"function\",\"ph\":\"X\",\"ts\":1,\"dur\":2.5,"
      u"\"pid\":1,\"tid\":1},"
      u"{\"name\":\"work app.wendril:3\",\"cat\":\"function\",\"ph\":\"X\",\"ts\":3.5,\"dur\":2.5,"
      u"\"pid\":1,\"tid\":1}],"
      u"\"otherData\":{\"wendril\":\"dev\",\"dropped_events\":0}}");
  // The requests list is left out; the phase shows with its file's name;
  // both calls share one frame with the file and line of their detail.
  EXPECT_EQ(R::Speedscope(recorder, arguments),
            u"{\"$schema\":\"https://www.speedscope.app/file-format-schema.json\","
            u"\"name\":\"wendril serve\",\"exporter\":\"wendril dev\",\"activeProfileIndex\":0,"
            u"\"shared\":{\"frames\":[{\"name\":\"run app.wendril\"},"
            u"{\"name\":\"work app.wendril:3\",\"file\":\"app.wendril\",\"line\":3}]},"
            u"\"profiles\":[{\"type\":\"evented\",\"name\":\"main\",\"unit\":\"microseconds\","
            u"\"startValue\":0,\"endValue\":10,\"events\":["
            u"{\"type\":\"O\",\"frame\":0,\"at\":0},{\"type\":\"O\",\"frame\":1,\"at\":1},"
            u"{\"type\":\"C\",\"frame\":1,\"at\":3.5},{\"type\":\"O\",\"frame\":1,\"at\":3.5},"
            u"{\"type\":\"C\",\"frame\":1,\"at\":6},{\"type\":\"C\",\"frame\":0,\"at\":10}]}]}");
}

TEST(TimingReport, TablesKeepTheLongestRowsAndTheFileKeepsEveryCall) {
  setenv("COLUMNS", "80", 1);
  now = 0;
  TimingRecorder recorder;
  recorder.SetClock(FakeClock);
  for (int i = 0; i < 20; ++i) {
    // Each pass makes a key of its own, from fa to ft, and lets it run 1 µs longer than the one
    // before.
    auto frame = recorder.Enter(
        recorder.Key(TimingKind::Function, u"f" + std::u16string(1, u'a' + i), u"app.wendril:1"));
    now += 1000 * (i + 1);
    frame.Leave();
  }
  Output::StringWriter writer;
  R::WriteSummary(writer, recorder, std::nullopt);
  const std::u16string& text = writer.Text();
  // Counts the function rows between two headings, or up to the blank line that ends a table. find
  // gives npos after the last row, which is never less than end, so the loop stops.
  auto rows = [&](std::u16string_view from, std::u16string_view to) {
    const std::size_t start = text.find(from), end = text.find(to, start);
    std::size_t count = 0;
    for (std::size_t at = text.find(u"│ function", start); at < end;
         at = text.find(u"│ function", at + 1)) {
      ++count;
    }
    return count;
  };
  // The table of own times keeps 15 of the 20, ff to ft, and the slowest calls keep 10, fk to ft.
  EXPECT_EQ(rows(u"Most time of their own", u"Slowest single calls"), 15u);
  EXPECT_EQ(rows(u"Slowest single calls", u"\n\n"), 10u);
  // The longest first: ft ran 20 µs, fa 1 µs.
  EXPECT_LT(text.find(u"ft app.wendril:1"), text.find(u"fs app.wendril:1"));
  // With the shortest time, fa falls out of both tables.
  EXPECT_EQ(text.find(u"fa app.wendril:1"), std::u16string::npos);
  // The same recorder written as a file has no such cut, so all the calls are there.
  const std::u16string json = R::SummaryJson(recorder, {});
  std::size_t calls = 0;
  for (std::size_t at = json.find(u"\"kind\": \"function\""); at != std::u16string::npos;
       at = json.find(u"\"kind\": \"function\"", at + 1)) {
    ++calls;
  }
  // Twenty in "calls" and twenty in "slowest".
  EXPECT_EQ(calls, 40u);
}

TEST(TimingReport, WritingMakesTheFolders) {
  now = 0;
  TimingRecorder recorder;
  recorder.SetClock(FakeClock);
  recorder.Enter(recorder.Key(TimingKind::Phase, u"run")).Leave();
  // mkdtemp writes the folder's real name over the X's, so this must be an array of its own and
  // not a pointer to a literal.
  char folder[] = "/tmp/wendril-timings-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // Widens the path char by char, which is right for ASCII only.
  const std::u16string base(folder, folder + std::strlen(folder));
  // Neither a nor b exists yet, so Write has to make both. The ending of the name alone selects
  // the form.
  R::Write(base + u"/a/b/t.speedscope.json", recorder, {u"x"});
  std::ifstream in(std::string(folder) + "/a/b/t.speedscope.json");
  std::string first;
  std::getline(in, first);
  // $schema opens a speedscope file, while a summary would start with a brace alone on its line.
  EXPECT_EQ(first.rfind("{\"$schema\"", 0), 0u);
  // A name that FormatOf refuses ends in an exception, not in a file of some other form.
  EXPECT_THROW(R::Write(base + u"/t.txt", recorder, {}), std::invalid_argument);
  // A failed EXPECT doesn't return, so the folder is removed even when a check above fails.
  std::filesystem::remove_all(folder);
}

TEST(TimingReport, QuotesOnlyWhatJsonNeeds) {
  now = 0;
  TimingRecorder recorder;
  recorder.SetClock(FakeClock);
  recorder.Enter(recorder.Key(TimingKind::Command, u"@a\"b\\c\n<é>&")).Leave();
  std::u16string trace = R::ChromeTrace(recorder, {});
  EXPECT_NE(trace.find(u"\"name\":\"@a\\\"b\\\\c\\n<é>&\""), std::u16string::npos) << "";
}

}  // namespace
}  // namespace Wendril::Core
