/*
 * Reads the text of a parameter list into a flat vector of entries, and words the labels and error
 * messages that go with such lists. Read first tries a single pass over lists with no quotes,
 * brackets or bars; other lists are split at their top-level commas, and each item then becomes
 * one entry or goes to ReadGroup, which adds one entry per member under a shared group number.
 * Reading does not stop at a mistake: it adds a problem with an offset and length, and goes on to
 * the next item. The scanning helpers all rest on Walk and work in offsets into the whole text.
 */
#include "Wendril.Syntax/Expressions/ParameterList.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TopLevel.h"

namespace Wendril::Syntax {

namespace {

using Range = ParameterList::Range;

constexpr std::u16string_view kNothingBefore =
    u"Nothing comes before this comma. Remove it: each comma follows an item.";
constexpr std::u16string_view kNothingAfter =
    u"Nothing follows this comma. Remove it: a trailing comma only goes after the last item of a "
    u"list written one per line.";

// Walks a range at bracket depth, calling `at(offset, depth)` for every
// character outside quotes (the depth inside an opening bracket's outer
// list, and after a closing one); stops when it answers true. The depth may
// go below 0.
template <typename F>
void Walk(std::u16string_view text, Range range, bool angle, int64_t* steps, F&& at) {
  // Most lists hold no quote or bracket: every character is then at depth 0,
  // visited in turn without the scanner's state.
  const std::u16string_view scanned = text.substr(0, range.End);
  const auto end = static_cast<int32_t>(scanned.size());
  // This look ahead ends at the first quote or bracket. Offsets into `text` and `scanned` agree
  // because `scanned` is cut only at its end, never at its start.
  bool plain = true;
  for (int32_t i = std::max(range.Start, 0); i < end && plain; ++i) {
    const char16_t c = text[i];
    plain = !(c == u'"' || c == u'\'' || c == u'(' || c == u')' || c == u'[' || c == u']' ||
              c == u'{' || c == u'}' || c == u'<' || c == u'>');
  }
  if (plain) {
    for (int32_t i = std::max(range.Start, 0); i < end; ++i) {
      if (steps) ++*steps;
      if (at(i, 0)) return;
    }
    return;
  }
  // With NeverBelowZero off, a closer without an opener leaves the depth negative, so what follows
  // it no longer counts as top level: in "a), b" the comma stands at depth -1 and Split does not
  // cut there.
  const TopLevel::Rules rules{
      .Kinds = angle ? TopLevel::Brackets::WithAngle : TopLevel::Brackets::All,
      .NeverBelowZero = false};
  TopLevel::Scanner scan(scanned, rules, range.Start);
  while (scan.Next()) {
    if (steps) ++*steps;
    // Both brackets of a pair are reported at the depth outside them: "(a)" gives 0, 1, 0.
    // Matching depends on this to know a closing bracket by depth 0.
    if (at(scan.At(), scan.Closes() ? scan.Depth() - 1 : scan.Depth())) return;
  }
}

// Brackets around a group nest at most this deep, as expressions do: deeper
// ones would make each level scan the levels inside it again.
constexpr int kMaxNesting = 128;
constexpr std::u16string_view kTooDeep =
    u"This parameter list nests too deeply to read: brackets go at most 128 levels deep.";

// Whether the name between a bar and the colon after it is a member's:
// "as: draft|live | template: Template" has one after its second bar only.
bool NamesMember(std::u16string_view text, int32_t bar, int32_t colon);

// For each bar, the first colon after it at its own depth (or -1), as an
// IndexOf from just after the bar finds it, from one walk over the range.
std::vector<int32_t> ColonsAfter(std::u16string_view text, Range range,
                                 const std::vector<int32_t>& bars, int64_t* steps) {
  // Bars lists outer bars before inner ones, so its result need not ascend, while the walk below
  // meets offsets in ascending order. The sorted copy serves the walk; the answers still go out in
  // the order of `bars`, which ReadGroup indexes side by side with them.
  std::vector<int32_t> sorted(bars);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::pair<int32_t, int>> bar_depths;
  std::map<int, std::vector<int32_t>> colons;
  size_t next = 0;
  Walk(text, range, true, steps, [&](int32_t i, int depth) {
    while (next < sorted.size() && sorted[next] < i) ++next;
    if (next < sorted.size() && sorted[next] == i) bar_depths.emplace_back(i, depth);
    // Colons are kept apart by depth, and each vector is ascending because the walk goes forward;
    // the binary search below needs that.
    if (text[i] == u':') colons[depth].push_back(i);
    return false;
  });
  std::vector<int32_t> out;
  out.reserve(bars.size());
  for (int32_t bar : bars) {
    // INT_MIN sorts before any real depth, so this lands on the pair whose offset is `bar`,
    // whatever its depth. A bar the walk did not visit has no pair and gets -1.
    auto depth = std::lower_bound(bar_depths.begin(), bar_depths.end(), std::pair{bar, INT_MIN});
    int32_t found = -1;
    if (depth != bar_depths.end() && depth->first == bar) {
      auto at = colons.find(depth->second);
      if (at != colons.end()) {
        auto colon = std::upper_bound(at->second.begin(), at->second.end(), bar);
        if (colon != at->second.end()) found = *colon;
      }
    }
    out.push_back(found);
  }
  return out;
}

bool IsClose(char16_t c) { return c == u')' || c == u']' || c == u'}'; }

// Needs Start <= End: a negative length would turn into a huge count and take the whole rest of
// the text.
std::u16string_view Slice(std::u16string_view text, Range range) {
  return text.substr(range.Start, range.End - range.Start);
}

bool IsIdentifier(std::u16string_view name) {
  if (name.empty() || !CharClass::IsIdentifierStart(name[0])) return false;
  for (char16_t c : name) {
    if (!CharClass::IsIdentifierChar(c)) return false;
  }
  return true;
}

// What the one pass over a plain list tells apart, by ASCII character.
enum class PlainUnit : unsigned char { Other, Breaks, Comma, Equals, Colon, LineFeed };
// A lookup table built at compile time. Entries not set here stay zero, which is PlainUnit::Other.
// The bar is among the breaking characters because it can make an item a group, which the plain
// pass can't read.
struct PlainUnits {
  PlainUnit Of[128] = {};
  constexpr PlainUnits() {
    for (char16_t c : std::u16string_view(u"\"'()[]{}<>|")) Of[c] = PlainUnit::Breaks;
    Of[u','] = PlainUnit::Comma;
    Of[u'='] = PlainUnit::Equals;
    Of[u':'] = PlainUnit::Colon;
    Of[u'\n'] = PlainUnit::LineFeed;
  }
};
constexpr PlainUnits kPlainUnits{};

// The items of a list without quotes, brackets or bars (most are), found in
// one pass: every character is at depth 0 and no item is a group, so each
// item's first "=" and its first ":" before that are all the reading needs.
// Up to kMost items stand on the stack; a longer or any other list is read
// by the scanners.
struct PlainItems {
  struct Item {
    Range Span;
    int32_t Equals;
    int32_t Colon;
  };
  static constexpr size_t kMost = 32;
  Item Items[kMost];
  size_t Count = 0;
  bool LineFeed = false;

  // Fills Items with untrimmed spans, one more than there are commas, so empty items are kept for
  // the caller to report. On false the items found so far are of no use and the list has to be
  // read again by the scanners.
  bool Read(std::u16string_view text) {
    const auto length = static_cast<int32_t>(text.size());
    int32_t from = 0;
    int32_t equals = -1;
    int32_t colon = -1;
    for (int32_t i = 0; i < length; ++i) {
      const char16_t c = text[i];
      // The table covers ASCII only, and every character that matters here is ASCII, so the rest
      // can be passed over.
      if (c >= 128) continue;
      switch (kPlainUnits.Of[c]) {
        case PlainUnit::Other:
          break;
        case PlainUnit::Breaks:
          return false;
        case PlainUnit::Comma:
          // Keeps one slot free for the item after the last comma, which is stored once the loop
          // ends. 31 commas make 32 items and fit; the 32nd comma finds Count at 31 and gives up.
          if (Count + 1 == kMost) return false;
          Items[Count++] = {{from, i}, equals, colon};
          from = i + 1;
          equals = colon = -1;
          break;
        case PlainUnit::Equals:
          if (equals < 0) equals = i;
          break;
        case PlainUnit::Colon:
          // A colon after the "=" belongs to the default, not to a type: in "x = c ? 1 : 2" the
          // item has no type.
          if (colon < 0 && equals < 0) colon = i;
          break;
        case PlainUnit::LineFeed:
          LineFeed = true;
          break;
      }
    }
    Items[Count++] = {{from, length}, equals, colon};
    return true;
  }
};

// The state of one Read call: the text, the optional outputs and the entries gathered so far. Read
// fills it by aggregate initialization, so the order of the fields matters. `problems` and `steps`
// may both be null.
struct Reader {
  std::u16string_view text;
  std::vector<ParameterProblem>* problems;
  int64_t* steps;
  std::vector<ParameterEntry> entries;
  int32_t groups = 0;

  // The first `target` in the range at depth 0, or -1.
  int32_t Find(Range range, char16_t target) const {
    return ParameterList::IndexOf(text, range, target, 0, steps);
  }

  void Problem(int32_t start, int32_t length, std::u16string message) {
    // Without a problem vector the message is dropped; which entries come out does not depend on
    // it.
    if (problems) problems->push_back({start, length, std::move(message)});
  }

  // The range's first "=" at depth 0 and its first ":" before that (or -1).
  std::pair<int32_t, int32_t> Marks(Range range) const {
    const int32_t equals = Find(range, u'=');
    // The search for ":" ends at the "=", so a colon inside the default is not taken for the start
    // of a type.
    return {equals, Find({range.Start, equals >= 0 ? equals : range.End}, u':')};
  }

  ParameterEntry ReadOne(Range range) {
    ParameterEntry entry;
    const auto [equals, colon] = Marks(range);
    ReadOne(range, equals, colon, entry);
    return entry;
  }

  // Fills in the entry of `range`, given its Marks.
  void ReadOne(Range range, int32_t equals, int32_t colon, ParameterEntry& entry) const {
    // The parts are taken off from the right, each one moving the end of `rest` back: default,
    // type, then name. For "size?: int = 3" the "=" at 11 gives the default "3", the ":" at 5
    // gives the type "int", and "size?" is left, which becomes the name "size" with IsOptional
    // set.
    Range rest = range;
    if (equals >= 0) {
      Range value = ParameterList::Trim(text, {equals + 1, range.End});
      // An "=" with nothing after it still sets Default, to an empty string, which differs from
      // having no default at all.
      entry.Default.emplace(Slice(text, value));
      entry.DefaultStart = value.Start;
      rest.End = equals;
    }
    if (colon >= 0) {
      Range type = ParameterList::Trim(text, {colon + 1, rest.End});
      entry.Type.emplace(Slice(text, type));
      entry.TypeStart = type.Start;
      rest.End = colon;
    }
    Range name = ParameterList::Trim(text, rest);
    if (name.End > name.Start && text[name.End - 1] == u'?') {
      entry.IsOptional = true;
      name = ParameterList::Trim(text, {name.Start, name.End - 1});
    }
    entry.Name = Slice(text, name);
    entry.NameStart = name.Start;
  }

  // An item that is one entry, trimmed, with its "=" and ":" as ReadOne takes them.
  void Add(Range item, int32_t equals, int32_t colon) {
    ParameterEntry& entry = entries.emplace_back();
    ReadOne(item, equals, colon, entry);
    entry.Start = item.Start;
    entry.Length = item.End - item.Start;
  }

  // An item with nothing in it (`item` untrimmed, the k-th of `count`): a
  // comma too many, unless it is the last of a list written one per line.
  void Empty(Range item, size_t k, size_t count, bool line_feed) {
    // An item ends at the offset of the comma after it, so item.End points at the comma to report.
    if (k + 1 < count) {
      Problem(item.End, 1, std::u16string(kNothingBefore));
    } else if (k > 0 && !line_feed) {
      // The last item starts just after its comma, hence the step back by one; k > 0 makes sure
      // there is a comma. For "a, " the report starts at 1 and has length 2, the comma and the
      // blank after it.
      const int32_t comma = item.Start - 1;
      Problem(comma, item.End - comma, std::u16string(kNothingAfter));
    }
  }

  // Reads one group and appends its members. `range` is the text between the brackets, or the
  // whole item without them; `span` is what problems and entries point at. `optional` comes in
  // true when a ? followed the brackets, and may be set below for a group without brackets.
  // `alone` counts only for a group without brackets, which may then mix types.
  void ReadGroup(Range range, Range span, bool optional, bool bracketed, bool alone) {
    // The number is taken before anything can fail, so a group given up for its depth leaves a gap
    // in the numbering.
    int32_t number = groups++;
    int32_t equals = ParameterList::IndexOf(text, range, u'=', 0, steps);
    if (equals >= 0) {
      Problem(equals, range.End - equals,
              u"A member of a one-of group can't have a default: a caller passes one of them, and "
              u"the others are null.");
      // The default is reported and cut off, so the members are still read from what stands before
      // it.
      range.End = equals;
    }
    int32_t colon = ParameterList::IndexOf(text, range, u':', 0, steps);
    int32_t too_deep = -1;
    std::vector<int32_t> bars = ParameterList::Bars(text, range.Start, range.End, steps, &too_deep);
    if (too_deep >= 0) {
      Problem(too_deep, 1, std::u16string(kTooDeep));
      return;
    }
    std::vector<int32_t> boundaries;
    bool boundary_after_colon = false;
    // A bar bounds a member only when a name and a colon follow it, so the
    // bar of a union type ("as: draft|live | template: Template") does not.
    const std::vector<int32_t> colons_after = ColonsAfter(text, range, bars, steps);
    for (size_t k = 0; k < bars.size(); ++k) {
      const int32_t bar = bars[k];
      if (colons_after[k] < 0 || !NamesMember(text, bar, colons_after[k])) continue;
      boundaries.push_back(bar);
      if (colon >= 0 && bar > colon) boundary_after_colon = true;
    }
    // Chooses between one type for all names and a type per member. "add|remove: file" is shared:
    // its bar at 3 comes before the colon at 10. "a|b: int | c: T" is not: the bar at 9 follows
    // the first colon and bounds a member, so it is read as "a", "b: int" and "c: T".
    bool shared = colon < 0 || (!bars.empty() && bars[0] < colon && !boundary_after_colon);
    std::vector<ParameterEntry> members;
    Range group_span = span;
    if (shared) {
      std::optional<std::u16string> type;
      int32_t type_start = -1;
      Range names = range;
      if (colon >= 0) {
        Range type_range = ParameterList::Trim(text, {colon + 1, range.End});
        type = Slice(text, type_range);
        type_start = type_range.Start;
        names.End = colon;
      }
      std::vector<Range> pieces;
      int32_t from = names.Start;
      for (int32_t bar : ParameterList::Bars(text, names.Start, names.End, steps)) {
        pieces.push_back({from, bar});
        from = bar + 1;
      }
      pieces.push_back({from, names.End});
      // Every name gets a copy of the one type. A trailing ? is taken off the name even where it
      // is reported, so no name keeps it. Only on the last name of a group without brackets does
      // it make the group optional, as in "at|after?: date".
      for (size_t k = 0; k < pieces.size(); ++k) {
        Range name = ParameterList::Trim(text, pieces[k]);
        if (name.End > name.Start && text[name.End - 1] == u'?') {
          int32_t mark = name.End - 1;
          if (bracketed) {
            Problem(mark, 1, u"Put the ? after the brackets: (add|remove: file)?.");
          } else if (k + 1 == pieces.size()) {
            optional = true;
          } else {
            Problem(mark, 1, u"Put the ? once, after the last name: at|after?: date.");
          }
          name = ParameterList::Trim(text, {name.Start, mark});
        }
        ParameterEntry entry;
        entry.Name = Slice(text, name);
        entry.NameStart = name.Start;
        entry.Type = type;
        entry.TypeStart = type_start;
        members.push_back(std::move(entry));
      }
    } else {
      int32_t from = range.Start;
      std::vector<Range> pieces;
      for (int32_t bar : boundaries) {
        pieces.push_back({from, bar});
        from = bar + 1;
      }
      pieces.push_back({from, range.End});
      int marked = 0;
      for (const Range& piece : pieces) {
        ParameterEntry entry = ReadOne(piece);
        if (entry.IsOptional) {
          ++marked;
          if (bracketed) {
            Problem(entry.NameStart + static_cast<int32_t>(entry.Name.size()), 1,
                    u"Put the ? after the brackets: (text: string | template: Template)?.");
          }
        }
        members.push_back(std::move(entry));
      }
      // Without brackets the ? has to stand on all members to make the group optional. This is
      // settled before the next check, whose suggested text shows the final `optional`.
      if (!bracketed && marked > 0) {
        if (marked == static_cast<int>(members.size())) {
          optional = true;
        } else {
          Problem(group_span.Start, group_span.End - group_span.Start,
                  u"Mark every member of the group with ?, or none of them.");
        }
      }
      if (!bracketed && !alone) {
        std::vector<std::u16string> names;
        std::vector<std::optional<std::u16string>> types;
        for (const auto& member : members) {
          names.push_back(member.Name);
          types.push_back(member.Type);
        }
        Problem(group_span.Start, group_span.End - group_span.Start,
                u"Put brackets around a group whose members have different types when other "
                u"parameters sit beside it: " +
                    ParameterList::GroupLabel(names, types, optional) + u".");
      }
    }
    // The group is reported but its members are still added below, so a single name in brackets
    // yields one entry with a group number.
    if (members.size() < 2) {
      Problem(group_span.Start, group_span.End - group_span.Start,
              u"A one-of group needs two or more names: add|remove: file.");
    }
    // Within a group, being optional is a property of the whole: the member's own flag is cleared
    // and IsGroupOptional carries it. Start and Length are likewise those of the group, the same
    // for each member, while NameStart and TypeStart stay the member's own.
    for (auto& member : members) {
      member.IsOptional = false;
      member.Group = number;
      member.IsGroupOptional = optional;
      member.HasSharedType = shared;
      member.Start = group_span.Start;
      member.Length = group_span.End - group_span.Start;
      entries.push_back(std::move(member));
    }
  }
};

}  // namespace

// The first `target` at depth 0, or -1 if none comes or `stop` comes first; a `stop` of 0 means
// there is none. Walks with angle brackets counted, which Split and Matching do not ask for.
int32_t ParameterList::IndexOf(std::u16string_view text, Range range, char16_t target,
                               char16_t stop, int64_t* steps) {
  int32_t found = -1;
  Walk(text, range, true, steps, [&](int32_t i, int depth) {
    if (depth != 0) return false;
    if (text[i] == target) {
      found = i;
      return true;
    }
    if (stop != 0 && text[i] == stop) return true;
    return false;
  });
  return found;
}

// Cuts at each separator at depth 0. The ranges are untrimmed and may be empty, and there is
// always one more than there are cuts: "a,,b" gives {0,1}, {2,2}, {3,4}, and an empty range gives
// itself.
std::vector<Range> ParameterList::Split(std::u16string_view text, Range range, char16_t separator,
                                        int64_t* steps) {
  std::vector<Range> out;
  int32_t from = range.Start;
  Walk(text, range, false, steps, [&](int32_t i, int depth) {
    if (depth == 0 && text[i] == separator) {
      out.push_back({from, i});
      from = i + 1;
    }
    return false;
  });
  out.push_back({from, range.End});
  return out;
}

// The offset of the closing bracket that pairs with the opening one at range.Start, or -1. In
// "(a[1])" the "]" at 4 comes back only to depth 1, so the answer is 5. The offset is tested
// because a closer in first place can't be the partner.
int32_t ParameterList::Matching(std::u16string_view text, Range range, int64_t* steps) {
  int32_t found = -1;
  Walk(text, range, false, steps, [&](int32_t i, int depth) {
    if (i > range.Start && depth == 0 && IsClose(text[i])) {
      found = i;
      return true;
    }
    return false;
  });
  return found;
}

// All bars that can bound a member, level by level from the outside in. "(a|b)|c" gives 5, then 2:
// once the outer level is searched, the range shrinks to the inside of its leading bracket. Only a
// bracket at the very start of the range is entered.
std::vector<int32_t> ParameterList::Bars(std::u16string_view text, int32_t start, int32_t end,
                                         int64_t* steps, int32_t* too_deep) {
  std::vector<int32_t> out;
  // The bars of the range, then those inside the bracket it starts with, and so on inward.
  for (int level = 0;; ++level) {
    int32_t from = start;
    while (true) {
      int32_t bar = IndexOf(text, {from, end}, u'|', 0, steps);
      if (bar < 0) break;
      out.push_back(bar);
      from = bar + 1;
    }
    if (start >= end || text[start] != u'(') break;
    // The group's own bracket, outside this range, is the first level.
    if (level + 1 == kMaxNesting) {
      // Reports where the limit was met, if the caller asked; the bars found up to here are
      // returned either way.
      if (too_deep) *too_deep = start;
      break;
    }
    int32_t close = Matching(text, {start, end}, steps);
    // An unclosed bracket gives -1, and there is no inner range to go on with.
    if (close <= start) break;
    end = close;
    ++start;
  }
  return out;
}

namespace {

bool NamesMember(std::u16string_view text, int32_t bar, int32_t colon) {
  Range name = ParameterList::Trim(text, {bar + 1, colon});
  // The member may be marked optional, as in "b?: T"; the ? has to go before the test, since only
  // the bare name counts as an identifier.
  if (name.End > name.Start && text[name.End - 1] == u'?') {
    name = ParameterList::Trim(text, {name.Start, name.End - 1});
  }
  return IsIdentifier(text.substr(name.Start, name.End - name.Start));
}

}  // namespace

// Whether the first top-level colon after the bar ends a member's name. Only the name directly
// between the two is tested, so another bar in between makes the answer false.
bool ParameterList::HasMemberAfter(std::u16string_view text, int32_t bar, int32_t end) {
  int32_t colon = IndexOf(text, {bar + 1, end}, u':');
  return colon >= 0 && NamesMember(text, bar, colon);
}

// Entries come out in the order of the text, and a blank text gives none and no problem. Items
// that are empty or whose brackets can't be read add problems but no entries, so the result can be
// shorter than the list. A null `problems` just loses the messages.
std::vector<ParameterEntry> ParameterList::Read(std::u16string_view text,
                                                std::vector<ParameterProblem>* problems,
                                                int64_t* steps) {
  Reader reader{text, problems, steps, {}, 0};
  const auto length = static_cast<int32_t>(text.size());
  if (Trim(text, {0, length}).Start == length) return {};
  // Counting steps reads every list by the scanners, whose linearity the tests hold.
  PlainItems plain;
  if (!steps && plain.Read(text)) {
    reader.entries.reserve(plain.Count);
    for (size_t k = 0; k < plain.Count; ++k) {
      const PlainItems::Item& read = plain.Items[k];
      const Range item = Trim(text, read.Span);
      if (item.End == item.Start) {
        reader.Empty(read.Span, k, plain.Count, plain.LineFeed);
      } else {
        reader.Add(item, read.Equals, read.Colon);
      }
    }
    // The move has to be written out: `entries` is a member of a local, so a plain return would
    // copy the vector.
    return std::move(reader.entries);
  }
  const std::vector<Range> items = Split(text, {0, length}, u',', steps);
  // Most items are one entry each.
  reader.entries.reserve(items.size());
  // Empty items don't count, so a group written without brackets still passes as alone when a
  // trailing comma follows it.
  int non_empty = 0;
  for (const Range& item : items) {
    Range trimmed = Trim(text, item);
    if (trimmed.End > trimmed.Start) ++non_empty;
  }
  bool has_line_feed = text.find(u'\n') != std::u16string_view::npos;
  for (size_t k = 0; k < items.size(); ++k) {
    Range item = Trim(text, items[k]);
    if (item.End == item.Start) {
      reader.Empty(items[k], k, items.size(), has_line_feed);
      continue;
    }
    if (text[item.Start] == u'(') {
      int32_t close = Matching(text, item, steps);
      if (close < 0) {
        reader.Problem(item.Start, item.End - item.Start,
                       u"This group has no closing bracket: write (text: string | template: "
                       u"Template).");
        continue;
      }
      bool optional = false;
      int32_t bad = -1;
      for (int32_t i = close + 1; i < item.End; ++i) {
        char16_t c = text[i];
        if (CharClass::IsWhiteSpace(c)) continue;
        if (c == u'?' && !optional) {
          optional = true;
          continue;
        }
        bad = i;
        break;
      }
      if (bad >= 0) {
        reader.Problem(bad, item.End - bad,
                       u"Nothing can follow a group's brackets except ? (at most one of them). A "
                       u"group's members have no defaults.");
        continue;
      }
      reader.ReadGroup({item.Start + 1, close}, item, optional, true, true);
      continue;
    }
    // The search for a bar stops at "=", so a bar inside a default makes no group: "mode = a|b" is
    // one entry.
    const int32_t bar = IndexOf(text, item, u'|', u'=', steps);
    const int32_t colon = IndexOf(text, item, u':', 0, steps);
    // A bar after the colon is part of a union type unless a new member follows it. "as:
    // draft|live" has its colon at 2, its bar at 9 and no colon after that, so it is one entry;
    // "at|after: date" has the bar first and is a group, as is "a|b" with no colon at all.
    if (bar < 0 || (colon >= 0 && bar > colon && !HasMemberAfter(text, bar, item.End))) {
      const auto [equals, colon_before] = reader.Marks(item);
      reader.Add(item, equals, colon_before);
    } else {
      reader.ReadGroup(item, item, false, false, non_empty == 1);
    }
  }
  return std::move(reader.entries);
}

// Passes the entries to the Label template with one accessor for each property it needs. The last
// one writes a whole entry as it would stand in a list, such as "size?: int = 3".
std::u16string ParameterList::Label(const std::vector<ParameterEntry>& entries) {
  return Label<ParameterEntry>(
      entries, [](const ParameterEntry& e) { return e.Group; },
      [](const ParameterEntry& e) { return e.IsGroupOptional; },
      [](const ParameterEntry& e) { return e.Name; },
      [](const ParameterEntry& e) { return e.Type; },
      [](const ParameterEntry& e) {
        std::u16string label = e.Name;
        if (e.IsOptional) label += u'?';
        if (e.Type) label += u": " + *e.Type;
        if (e.Default) label += u" = " + *e.Default;
        return label;
      });
}

// Writes a group in the notation Read accepts: "at|after?: date" when the types agree, "(text:
// string | template: Template)?" when they differ. A missing type counts as a type of its own
// here, so one untyped member among typed ones brings the brackets.
std::u16string ParameterList::GroupLabel(const std::vector<std::u16string>& names,
                                         const std::vector<std::optional<std::u16string>>& types,
                                         bool optional) {
  std::set<std::optional<std::u16string>> distinct(types.begin(), types.end());
  std::u16string out;
  if (distinct.size() <= 1) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out += u'|';
      out += names[i];
    }
    if (optional) out += u'?';
    if (!types.empty() && types[0]) out += u": " + *types[0];
    return out;
  }
  out += u'(';
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += u" | ";
    out += names[i];
    // `types` may be shorter than `names`; the names beyond its end are written without a type.
    if (i < types.size() && types[i]) out += u": " + *types[i];
  }
  out += u')';
  if (optional) out += u'?';
  return out;
}

// Joins names as they are written in a call: one gives "a:", two give "a: or b:", three give "a:,
// b: or c:".
std::u16string ParameterList::Choices(const std::vector<std::u16string>& names) {
  if (names.empty()) return u"";
  if (names.size() == 1) return names[0] + u":";
  std::u16string out;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    if (i > 0) out += u", ";
    out += names[i] + u":";
  }
  out += u" or " + names.back() + u":";
  return out;
}

// `given` is how many of the group's names a call passed. More than one is a problem even for an
// optional group; none is a problem only for a required one. Otherwise the result is empty. Groups
// of two get their own wording, without "one of".
std::optional<std::u16string> ParameterList::GroupProblem(std::u16string_view label,
                                                          const std::vector<std::u16string>& names,
                                                          bool optional, int given) {
  std::u16string head(label);
  if (given > 1) {
    if (names.size() == 2) return head + u" takes " + Choices(names) + u", not both.";
    return head + u" takes one of " + Choices(names) + u", not more than one.";
  }
  if (given == 0 && !optional) {
    if (names.size() == 2) return head + u" needs " + Choices(names) + u".";
    return head + u" needs one of " + Choices(names) + u".";
  }
  return std::nullopt;
}

// The suggested call drops the label's trailing brackets, so "map()" leads to "map(fn(x) => ...)".
// The function's parameters are named after the callback's required ones; with a null `callback` a
// single "x" stands in.
std::u16string ParameterList::CallbackByName(std::u16string_view label,
                                             const SignatureView* callback) {
  std::u16string_view bare = label;
  while (!bare.empty() && (bare.back() == u'(' || bare.back() == u')')) bare.remove_suffix(1);
  std::u16string names;
  if (!callback) {
    names = u"x";
  } else {
    for (const auto& parameter : callback->Parameters) {
      if (parameter.IsOptional) continue;
      if (!names.empty()) names += u", ";
      names += parameter.Name;
    }
  }
  return std::u16string(label) + u" takes its function in its place, not by name: write " +
         std::u16string(bare) + u"(fn(" + names + u") => ...).";
}

namespace {
// The digits and the minus sign are ASCII, so widening them one char at a time gives valid UTF-16.
std::u16string Decimal(int64_t n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}
}  // namespace

// Words a mismatch the caller has already found; it does not check that there is one. An expected
// value that isn't a callback gets the general message. After that, needing more arguments than
// the call passes is the first case, and whatever is left is reported as taking too few.
std::u16string ParameterList::CallbackDoesNotFit(
    std::u16string_view callee_label, const std::optional<std::u16string>& parameter_name,
    const SignatureView& expected, const SignatureView& given) {
  std::u16string name = parameter_name.value_or(u"");
  if (!expected.IsCallback) {
    return u"The '" + name + u"' argument must accept " + expected.FunctionLabel + u".";
  }
  std::u16string subject = parameter_name ? u"The '" + name + u"' function"
                                          : std::u16string(callee_label) + u"'s function";
  // The count shown includes optional parameters, while the test below uses MinArgs: a function
  // with three required and one optional parameter, called with at most two, is said to take 4
  // parameters.
  size_t count = given.Parameters.size();
  std::u16string counted = Decimal(static_cast<int64_t>(count)) + u" parameter";
  if (count != 1) counted += u's';
  if (given.MinArgs > expected.MaxArgs) {
    return subject + u" is called as " + expected.FunctionLabel + u", so it gets at most " +
           Decimal(expected.MaxArgs) + u", but this one takes " + counted + u".";
  }
  return subject + u" is called as " + expected.FunctionLabel + u", so it needs at least " +
         Decimal(expected.MinArgs) + u", but this one takes " + counted + u".";
}

std::u16string ParameterProblem::ToString() const {
  return u"ParameterProblem { Start = " + Decimal(Start) + u", Length = " + Decimal(Length) +
         u", Message = " + Message + u" }";
}

}  // namespace Wendril::Syntax
