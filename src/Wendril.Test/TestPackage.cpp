// The package's registration and its four declaration elements, which record
// tests and hooks into the running file's session instead of running them.
#include "Wendril.Test/TestPackage.h"

#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/Duration.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Test/TestHelpers.h"
#include "Wendril.Test/TestPackageParts.h"
#include "Wendril.Test/TestSession.h"

namespace Wendril::Testing {
namespace {

using Core::ElementResult;
using Core::ElementRun;
using Syntax::AttributeInfo;
using Syntax::AttributeKind;
using Syntax::ContentKind;
using Syntax::ElementInfo;
using Syntax::ElementRole;
using Syntax::Wording;

// Cuts a path down to the part after its last slash, for the command line in the error message.
// Both kinds of slash count, so `tests/a.test.wendril` and `tests\a.test.wendril` give
// `a.test.wendril`; a path with no slash comes back whole, and no path at all gives a sample name.
std::u16string FileName(const std::optional<std::u16string>& path) {
  if (!path) return u"your-file.test.wendril";
  const std::size_t slash = path->find_last_of(u"/\\");
  return slash == std::u16string::npos ? *path : path->substr(slash + 1);
}

// An element handler receives nothing but the run, so this pair supplies Hook's second argument:
// true files the body under BeforeEach, false under AfterEach.
ElementResult RunBeforeEach(ElementRun& run) { return TestPackage::Hook(run, true); }
ElementResult RunAfterEach(ElementRun& run) { return TestPackage::Hook(run, false); }

const char16_t kTestExample[] =
    u"<fn name=\"add\" params=\"a, b\"><return value=\"$a + $b\" /></fn>\n"
    u"<test name=\"adds two numbers\">\n"
    u"  <expect value=\"@add(2, 3)\" equals=\"5\" />\n"
    u"</test>\n"
    u"<for each=\"n\" in=\"[1, 2, 3]\">\n"
    u"  <test name=\"doubles {$n}\"><expect value=\"$n * 2\" equals=\"$n + $n\" /></test>\n"
    u"</for>";
const char16_t kDescribeExample[] =
    u"<describe name=\"lists\">\n"
    u"  <test name=\"adds\"><expect value=\"[1]->push(2)\" count=\"2\" /></test>\n"
    u"</describe>";
// The count of 1 holds only if the hook ran first: `items` starts empty and <before_each> fills
// it.
const char16_t kHookExample[] =
    u"<let name=\"items\" value=\"[]\" />\n"
    u"<before_each><set name=\"items\" value=\"[1]\" /></before_each>\n"
    u"<after_each><set name=\"items\" value=\"[]\" /></after_each>\n"
    u"<test name=\"starts with one item\"><expect value=\"$items\" count=\"1\" /></test>";

}  // namespace

TestPackage::TestPackage()
    : WendrilPackage(u"Wendril.Test",
                     u"Tests run by wendril test: <test>, <describe>, <expect>, <expect_error>, "
                     u"<capture> and @assert().") {}

void TestPackage::Register(Core::PackageBuilder& builder) {
  RegisterDeclarations(builder);
  RegisterChecks(builder);
  RegisterScripts(builder);
}

void TestPackage::RegisterDeclarations(Core::PackageBuilder& builder) {
  const AttributeInfo skip(
      u"skip", AttributeKind::TemplateText,
      u"Skip it: skip=\"true\", or a reason such as skip=\"needs a network\".");
  const AttributeInfo only(
      u"only", AttributeKind::Bool,
      u"true runs only the tests marked only in this file, while you work on them.");
  AttributeInfo timeout(u"timeout", AttributeKind::Expression,
                        u"Fail the test if it runs longer than this: 30s, 2m (the default is 10s, "
                        u"or test.timeout in wendril.json). A plain number is seconds.");
  timeout.Type = u"duration";

  ElementInfo test;
  test.Name = u"test";
  test.Description =
      u"A test. Its body runs on its own when wendril test runs the file, and it passes if "
      u"nothing in it fails. Inside a <for> loop it is one test per item.";
  // The shared attributes are copied into the list, which lets <describe> use skip and only again
  // below. The `true` after the help text makes name required.
  test.Attributes = {AttributeInfo(u"name", AttributeKind::TemplateText,
                                   u"What the test checks, shown in the results. In a <for> loop, "
                                   u"`{ }` can use the loop's variables.",
                                   true),
                     skip, only, timeout};
  test.Content = ContentKind::Statements;
  test.Context = Syntax::ElementContext::Script;
  test.Role = ElementRole::TestBlock;
  test.Example = kTestExample;
  builder.Element(std::move(test), &TestPackage::Test);

  ElementInfo describe;
  describe.Name = u"describe";
  describe.Description =
      u"A group of tests. Its name goes in front of each test's name, and its <before_each> and "
      u"<after_each> apply to every test inside.";
  describe.Attributes = {
      AttributeInfo(u"name", AttributeKind::TemplateText, u"What the group is about.", true), skip,
      only};
  // No Role is set here: unlike the bodies of tests and hooks, which are stored for later, this
  // body is executed while the group is being declared.
  describe.Content = ContentKind::Statements;
  describe.Context = Syntax::ElementContext::Script;
  describe.Example = kDescribeExample;
  builder.Element(std::move(describe), &TestPackage::Describe);

  const struct {
    const char16_t* Name;
    const char16_t* Help;
    Core::ElementHandler Handler;
  } hooks[] = {
      {u"before_each",
       u"Runs before every test in its file or <describe>, in the test's own scope. Use it to "
       u"reset shared variables with <set>.",
       &RunBeforeEach},
      {u"after_each",
       u"Runs after every test in its file or <describe>, even when the test fails. Use it to "
       u"tidy up files a test made.",
       &RunAfterEach},
  };
  for (const auto& hook : hooks) {
    ElementInfo info;
    info.Name = hook.Name;
    info.Description = hook.Help;
    info.Content = ContentKind::Statements;
    info.Context = Syntax::ElementContext::Script;
    info.Role = ElementRole::TestBlock;
    info.Example = kHookExample;
    builder.Element(std::move(info), hook.Handler);
  }
}

// Every declaration handler calls this first, so a misplaced element changes nothing in the
// session. The local pointer ends with the call, so the returned reference counts on another owner
// to keep the session alive.
TestSession& TestPackage::Session(ElementRun& run) {
  std::shared_ptr<TestSession> session = TestSession::Of(run.Owner.Host());
  const std::u16string name(run.Element.Name);
  if (!session) {
    throw run.Fail(Wording::Prose(u"<" + name +
                                  u"> only works in a test file run by wendril test. Run: "
                                  u"wendril test ") +
                       Wording(FileName(run.From.Path)),
                   u"Syntax");
  }
  if (session->Running) {
    throw run.Fail(Wording::Prose(u"<" + name +
                                  u"> can't be inside a test. Put it at the top of the file or in "
                                  u"a <describe>."),
                   u"Syntax");
  }
  return *session;
}

// Trimming comes first, so ` true ` still reads as a flag. Then `true` gives empty text, `false`
// gives nothing, the same as no attribute, and text that is no flag, such as `needs a network`, is
// itself the reason.
std::optional<std::u16string> TestPackage::SkipReason(ElementRun& run) {
  if (!run.Attribute(u"skip")) return std::nullopt;
  std::u16string text = Parts::Trim(run.Text(u"skip").value_or(u""));
  std::optional<bool> flag = Syntax::FlagText::Read(text);
  if (!flag) return text;
  if (*flag) return std::u16string();
  return std::nullopt;
}

// Opens a group under the current one and runs the body at once, so the <test> and hook elements
// inside find the new group in session.Current and file themselves there.
ElementResult TestPackage::Describe(ElementRun& run) {
  TestSession& session = Session(run);
  // Loading refused a missing name already.
  std::u16string name = run.Text(u"name").value_or(u"");
  TestGroup* parent = session.Current;
  TestGroup& group = session.AddGroup(std::move(name), parent);
  std::optional<std::u16string> skip = SkipReason(run);
  // The group's own reason wins over the parent's. skip="false" gives no value, so it can't lift a
  // skip: inside a group skipped for `slow`, the result is still `slow`. In the same way,
  // only="false" can't undo the parent's only.
  group.SkipReason = skip ? skip : parent->SkipReason;
  group.Only = run.Flag(u"only", false) || parent->Only;
  session.Current = &group;
  // The guard puts the parent back even when the body throws; otherwise later elements would be
  // filed in a group that has already closed.
  struct Restore {
    TestSession& session;
    TestGroup* parent;
    ~Restore() { session.Current = parent; }
  } restore{session, parent};
  Core::ScopeRef scope = Core::Scope::Child(&run.In);
  ElementResult result;
  result.Flow = run.Owner.ExecuteNodes(run.Element.Children, *scope, run.From, true);
  return result;
}

// Records the test without running it. Inside a loop this runs once per pass, so the attributes
// are read with that pass's variables: `doubles {$n}` over [1, 2, 3] gives `doubles 1`, `doubles
// 2` and `doubles 3`.
ElementResult TestPackage::Test(ElementRun& run) {
  TestSession& session = Session(run);
  TestGroup* group = session.Current;
  TestCase test;
  std::optional<std::u16string> skip = SkipReason(run);
  test.SkipReason = skip ? skip : group->SkipReason;
  test.Only = run.Flag(u"only", false) || group->Only;
  if (const Core::AttributePlan* timeout = run.Attribute(u"timeout")) {
    test.Timeout = Core::Duration::Seconds(run.Eval(*timeout), u"timeout");
  }
  test.Line = run.From.PositionOf(run.Element.Offset).first;
  for (const TestGroup* outer : group->Chain()) {
    if (outer->Name) test.Groups.push_back(*outer->Name);
  }
  test.Name = run.Text(u"name").value_or(u"");
  // Element and Module are plain addresses, so what they point to must outlive the recorded test.
  // The scope is kept as well, because the body needs the variables that were visible here.
  test.Element = &run.Element;
  test.Scope = Core::ScopeRef(&run.In);
  test.Module = &run.From;
  test.Group = group;
  session.Tests.push_back(std::move(test));
  return {};
}

// The hook goes to the group open at this moment. Unlike a test it keeps no scope, since it runs
// in the scope of the test it serves.
ElementResult TestPackage::Hook(ElementRun& run, bool before) {
  TestSession& session = Session(run);
  TestHook hook{&run.Element, &run.From};
  (before ? session.Current->BeforeEach : session.Current->AfterEach).push_back(hook);
  return {};
}

}  // namespace Wendril::Testing
