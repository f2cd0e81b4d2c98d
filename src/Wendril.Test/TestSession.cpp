/*
 * Builds the tree of groups a session owns, keeps the session on its host under one key, and forms
 * the full names by which tests are matched between runs.
 */
#include "Wendril.Test/TestSession.h"

#include <algorithm>

namespace Wendril::Testing {
namespace {

constexpr std::u16string_view kSessionKey = u"Wendril.Test.session";

}  // namespace

std::vector<const TestGroup*> TestGroup::Chain() const {
  std::vector<const TestGroup*> chain;
  for (const TestGroup* group = this; group; group = group->Parent) chain.push_back(group);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::u16string TestCase::FullName() const { return TestSession::Join(Groups, Name); }

// The unnamed root group exists from the start, so Root() and Current can be used before any group
// is added.
TestSession::TestSession() {
  groups_.push_back(std::make_unique<TestGroup>());
  Current = groups_.front().get();
}

// Pointers to groups stay valid as more are added, since the vector holds unique_ptrs.
TestGroup& TestSession::AddGroup(std::optional<std::u16string> name, TestGroup* parent) {
  auto group = std::make_unique<TestGroup>();
  group->Name = std::move(name);
  group->Parent = parent;
  groups_.push_back(std::move(group));
  return *groups_.back();
}

std::shared_ptr<TestSession> TestSession::Of(const Core::WendrilHost& host) {
  return std::dynamic_pointer_cast<TestSession>(host.Item(kSessionKey));
}

void TestSession::Attach(Core::WendrilHost& host, std::shared_ptr<TestSession> session) {
  host.SetItem(std::u16string(kSessionKey), std::move(session));
}

std::u16string TestSession::Join(const std::vector<std::u16string>& groups,
                                 std::u16string_view name) {
  std::u16string full;
  // Groups a and b with test t give "a › b › t"; without groups the name stands alone.
  for (const auto& group : groups) full.append(group).append(u" \u203A ");
  full.append(name);
  return full;
}

}  // namespace Wendril::Testing
