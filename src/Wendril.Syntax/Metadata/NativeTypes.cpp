/*
 * Holds the registered type descriptions in one mutex-guarded table and answers lookups from it.
 * Get, Find, All and Version first call EnsureInitialized, and only then is the table's lock
 * taken: the initialiser calls Register, which takes the same non-recursive lock, so initialising
 * while holding it would deadlock. Descriptions are shared and const, so a pointer handed out
 * stays valid after its entry is replaced or the table emptied. Names, Operator and OperatorsFor
 * walk the copy All returns, without the lock.
 */
#include "Wendril.Syntax/Metadata/NativeTypes.h"

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {

namespace {

// Case-insensitive lookups are remembered up to this many names.
constexpr size_t kCacheLimit = 4096;

// lock guards all the fields but published. index holds positions in ordered, which stay right
// because Register only appends or replaces in place. find_cache holds good only while
// cache_version equals version.
struct Table {
  std::mutex lock;
  std::vector<NativeTypePtr> ordered;
  std::unordered_map<std::u16string, size_t> index;
  int32_t version = 0;
  // The version for lock-free readers on hot paths (slot caches).
  std::atomic<int32_t> published{0};
  std::unordered_map<std::u16string, NativeTypePtr> find_cache;
  int32_t cache_version = -1;
};

Table& TheTable() {
  static Table table;
  return table;
}

std::atomic<NativeTypes::Initializer> g_initializer{nullptr};
std::atomic<NativeTypes::NameCheck> g_name_check{nullptr};
std::atomic<bool> g_initialized{false};
std::mutex g_init_lock;
// Set only on the thread running the initialiser, so its own lookups return early instead of
// locking g_init_lock twice, while other threads wait at that lock.
thread_local bool t_initializing = false;

// The registry's initialiser runs once, before any question is answered; a
// question asked by the initialiser itself sees the table as it fills.
void EnsureInitialized() {
  if (g_initialized.load(std::memory_order_acquire) || t_initializing) return;
  NativeTypes::Initializer init = g_initializer.load(std::memory_order_acquire);
  // Without a hook nothing is marked as done, so one installed later still runs at the next
  // question.
  if (!init) return;
  std::lock_guard<std::mutex> guard(g_init_lock);
  // A thread that waited for the lock finds the work done here and must not run the initialiser
  // again.
  if (g_initialized.load(std::memory_order_relaxed)) return;
  t_initializing = true;
  try {
    init();
  } catch (...) {
    // g_initialized stays false after a throw, so the next question runs the initialiser again.
    // Types it had already registered remain, and registering them again from the same package
    // replaces them.
    t_initializing = false;
    throw;
  }
  t_initializing = false;
  g_initialized.store(true, std::memory_order_release);
}

// "ip4" and "a_b" pass; "4ip", "_a", "Ip" and an empty name fail.
bool ValidName(std::u16string_view name) {
  if (name.empty() || name[0] < u'a' || name[0] > u'z') return false;
  for (char16_t c : name)
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')) return false;
  return true;
}

// Two absent values are equal, but an absent value differs from an empty text.
bool SameOptional(const std::optional<std::u16string>& a, std::optional<std::u16string_view> b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

// Find's answer from the table as it stands (the caller holds its lock).
NativeTypePtr FindIn(Table& table, std::u16string key) {
  // An exact name wins over a match that ignores case, and never touches the cache.
  auto found = table.index.find(key);
  if (found != table.index.end()) return table.ordered[found->second];
  // Any registration makes remembered answers stale, misses included, so the whole cache is
  // dropped when the version has moved.
  if (table.cache_version != table.version || table.find_cache.size() > kCacheLimit) {
    table.find_cache.clear();
    table.cache_version = table.version;
  }
  auto cached = table.find_cache.find(key);
  if (cached != table.find_cache.end()) return cached->second;
  NativeTypePtr answer;
  for (const NativeTypePtr& type : table.ordered) {
    if (type->IgnoresCase && TextCase::EqualsIgnoringCase(type->Name, key)) {
      answer = type;
      break;
    }
  }
  // A null answer is stored as well, so a word that names no type costs one scan of the table
  // rather than one per lookup.
  table.find_cache.emplace(std::move(key), answer);
  return answer;
}

}  // namespace

std::u16string NativeOperatorInfo::Display() const {
  if (!Left) return Op + Right.value_or(u"");
  return *Left + u" " + Op + u" " + Right.value_or(u"");
}

std::vector<std::u16string> NativeTypeInfo::DefaultStringMethods() {
  return {u"contains", u"starts_with", u"ends_with",  u"index_of",
          u"count",    u"slice",       u"matches",    u"truncate",
          u"pad",      u"escape",      u"url_encode", u"markdown_escape"};
}

bool NativeTypeInfo::HasStringMethod(std::u16string_view method) const {
  for (const std::u16string& m : StringMethods)
    if (TextCase::EqualsIgnoringCase(m, method)) return true;
  return false;
}

// The type's own Article wins. Otherwise the first letter decides, with uuid and url as exceptions
// because they start with a "y" sound; another such name, say unit, needs its Article set or it
// reads "an unit".
std::u16string NativeTypeInfo::WithArticle() const {
  if (Article) return *Article + u" " + Name;
  bool vowel =
      !Name.empty() && std::u16string_view(u"aeiou").find(Name[0]) != std::u16string_view::npos;
  bool an = vowel && Name != u"uuid" && Name != u"url";
  return (an ? u"an " : u"a ") + Name;
}

void NativeTypes::SetInitializer(Initializer initializer) {
  g_initializer.store(initializer, std::memory_order_release);
}

// Doesn't run the initialiser, so packages can register before it and the initialiser can register
// from within.
void NativeTypes::Register(NativeTypeInfo info) {
  if (!ValidName(info.Name))
    throw std::invalid_argument(
        "name: A native type's name is lower case letters, digits and _, such as ip or semver: '" +
        Utf8::Encode(info.Name) + "' isn't.");
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.index.find(info.Name);
  if (found != table.index.end()) {
    const NativeTypeInfo& have = *table.ordered[found->second];
    // Two types that both have no package count as the same owner, so the later one replaces the
    // earlier.
    if (have.Package != info.Package) {
      std::string message = "There is already a native type called " + Utf8::Encode(info.Name);
      message += have.Package ? " (from " + Utf8::Encode(*have.Package) + ")." : ".";
      throw std::logic_error(message);
    }
    // The replacement keeps the old position, and with it the type's place in the order Find and
    // Operator search.
    table.ordered[found->second] = std::make_shared<const NativeTypeInfo>(std::move(info));
  } else {
    // The name is copied into the index before info is moved from, and the size before the push is
    // the new entry's position.
    table.index.emplace(info.Name, table.ordered.size());
    table.ordered.push_back(std::make_shared<const NativeTypeInfo>(std::move(info)));
  }
  // Published after the table has changed and under its lock, so a reader that sees the new number
  // and then asks the table gets the new content.
  table.published.store(++table.version, std::memory_order_release);
}

NativeTypePtr NativeTypes::Get(std::optional<std::u16string_view> name) {
  if (!name) return nullptr;
  EnsureInitialized();
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.index.find(std::u16string(*name));
  return found == table.index.end() ? nullptr : table.ordered[found->second];
}

NativeTypePtr NativeTypes::Find(std::optional<std::u16string_view> name) {
  if (!name) return nullptr;
  EnsureInitialized();
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.lock);
  return FindIn(table, std::u16string(*name));
}

void NativeTypes::SetNameCheck(NameCheck check) {
  g_name_check.store(check, std::memory_order_release);
}

// Without a name check, or once the initialiser has finished, this is simply Find. Before that the
// check answers first, and a name it doesn't know is looked up in the table as it stands.
bool NativeTypes::Has(std::u16string_view name) {
  const NameCheck check = g_name_check.load(std::memory_order_acquire);
  if (!check || g_initialized.load(std::memory_order_acquire)) return Find(name) != nullptr;
  if (check(name)) return true;
  // Types other packages registered before the initialiser ran.
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.lock);
  return FindIn(table, std::u16string(name)) != nullptr;
}

std::vector<NativeTypePtr> NativeTypes::All() {
  EnsureInitialized();
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.ordered;
}

std::vector<std::u16string> NativeTypes::Names() {
  std::vector<std::u16string> names;
  for (const NativeTypePtr& type : All()) names.push_back(type->Name);
  return names;
}

// An absent left matches only prefix operators. The first match in registration order is returned
// as a copy.
std::optional<NativeOperatorInfo> NativeTypes::Operator(std::u16string_view op,
                                                        std::optional<std::u16string_view> left,
                                                        std::optional<std::u16string_view> right) {
  for (const NativeTypePtr& type : All())
    for (const NativeOperatorInfo& info : type->Operators)
      if (info.Op == op && SameOptional(info.Left, left) && SameOptional(info.Right, right))
        return info;
  return std::nullopt;
}

// The type may stand on either side, so "ip in cidr" is listed for both ip and cidr; an operator
// with the type on both sides is listed once.
std::vector<NativeOperatorInfo> NativeTypes::OperatorsFor(std::u16string_view op,
                                                          std::u16string_view type) {
  std::vector<NativeOperatorInfo> out;
  for (const NativeTypePtr& native : All())
    for (const NativeOperatorInfo& info : native->Operators)
      if (info.Op == op &&
          ((info.Left && *info.Left == type) || (info.Right && *info.Right == type)))
        out.push_back(info);
  return out;
}

// Initialises first, so the number already counts the initialiser's registrations, then reads it
// without the lock.
int32_t NativeTypes::Version() {
  EnsureInitialized();
  return TheTable().published.load(std::memory_order_acquire);
}

// g_initialized is left as it is: once the initialiser has run, later lookups don't refill the
// table, so a test registers the types it needs.
void NativeTypes::ResetForTests() {
  Table& table = TheTable();
  // An emptied table no longer holds what the name check knows.
  g_name_check.store(nullptr, std::memory_order_release);
  std::lock_guard<std::mutex> guard(table.lock);
  table.ordered.clear();
  table.index.clear();
  table.find_cache.clear();
  table.published.store(++table.version, std::memory_order_release);
}

}  // namespace Wendril::Syntax
