// The results of command and method calls: the catalogue's result types, the
// list methods that keep, nest or pick from their list, `as:` conversions,
// JSON files read with `read_json`, and `pluck`.
#include <algorithm>
#include <charconv>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/DataTables.h"
#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Language/Analysis/NativeTypeCache.h"
#include "Wendril.Language/Analysis/ShapeText.h"
#include "Wendril.Language/Analysis/TypeInference.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Text/NumberText.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// A null node is accepted and counts as no text, so callers may pass an argument's value without
// checking it first.
bool IsTextLiteral(ExprPtr node) {
  const auto* literal = node ? node->As<LiteralNode>() : nullptr;
  return literal && literal->Kind == LiteralKind::String;
}

bool In(std::u16string_view name, std::initializer_list<std::u16string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// List methods whose result has the shape of the list they are called on, whatever their
// arguments. InferMethod answers these before it asks the catalogue, so a name added here no
// longer gets its result type from there.
bool IsSameShapeMethod(std::u16string_view name) {
  return In(name,
            {u"filter", u"reject",     u"each",       u"sort",       u"reverse",   u"slice",
             u"unique", u"push",       u"take",       u"skip",       u"only",      u"without",
             u"common", u"take_while", u"skip_while", u"difference", u"intersect", u"union",
             u"rotate", u"prepend",    u"insert",     u"remove",     u"remove_at", u"replace_at"});
}

// List methods that give a list of lists: on a list of numbers, `chunk` gives a list whose element
// is again a list of numbers.
bool IsNestingMethod(std::u16string_view name) {
  return In(name, {u"combinations", u"permutations", u"chunk", u"window", u"split"});
}

// List methods that give one item, so their result is the list's element shape, or Unknown when
// the list has none.
bool IsItemMethod(std::u16string_view name) {
  return In(name, {u"first", u"last", u"find", u"max", u"min", u"pop", u"latest"});
}

// Gives the first argument written with that name, or null. A positional argument never matches,
// so callers that also allow one must look it up by index themselves.
const ArgumentNode* Named(const NodeList<ArgumentNode>& arguments, std::u16string_view name) {
  for (const ArgumentNode* argument : arguments) {
    if (argument->Name && *argument->Name == name) return argument;
  }
  return nullptr;
}

}  // namespace

// Sources are tried from the most specific to the least: a function declared in the document, an
// `as:` type, the JSON file's own shape, the special commands, the catalogue's written shape and
// last its plain result type. The order matters, since the first one that answers wins.
TypeShape* TypeInference::InferCommand(const CommandCallNode& call, const ExpressionRegion& region,
                                       bool bare) {
  const NodeList<ArgumentNode> arguments = call.Arguments();
  // A declared function hides a catalogue command of the same name. The lookup takes a source
  // offset, so the region's own offset is converted first.
  if (Symbol* function = FunctionNamed(call.Name, region.ToSource(call.NameSpan.Start))) {
    if (bare) return New(u"fn");
    if (TypeShape* generic = GenericReturn(*function, call, region)) return generic;
    return function->ReturnShape;
  }
  const CallableInfo* command = catalog_.GetCommand(call.Name);
  if (!command) return TypeShape::Unknown();
  if (bare) return New(u"fn");
  TypeShape* json = nullptr;
  // The file name must be a text literal, since a computed one can't be known here. `JsonShapeOf`
  // may be unset, and a null answer from it falls through to the later rules.
  if (call.Name == u"read_json"sv && !arguments.empty() && IsTextLiteral(arguments[0]->Value) &&
      analysis_.JsonShapeOf) {
    json = analysis_.JsonShapeOf(static_cast<const LiteralNode*>(arguments[0]->Value)->Text);
  }
  if (TypeShape* mapped = MappedShape(command, arguments, 0, json, region)) {
    // The type in `as:` describes one item when the command returns a list: `as: number` gives a
    // list of numbers. A shape that is already a list is passed on as it is, so it isn't nested
    // twice.
    if (command->Returns == u"list"sv && mapped->Type() != u"list"sv) {
      TypeShape* list = New(u"list");
      list->SetElement(mapped);
      return list;
    }
    return mapped;
  }
  if (json) return json;
  // @db() with no table is the database itself; with one, a query of the table's rows.
  if (command->Role == CallableRole::Table ||
      (call.Name == u"db"sv && command->Package == u"Wendril.Data"sv)) {
    const ArgumentNode* table = DataTables::TableArgument(arguments);
    if (!table) return New(u"database");
    TypeShape* query = New(u"query");
    const std::optional<std::u16string> word = DataTables::Word(table->Value);
    query->Name = word;
    query->Instance = DataTables::Row(analysis_, word, region.ToSource(call.Span.Start));
    return query;
  }
  // The first argument that is positional or named `model` decides, and the loop stops there even
  // if it names no model. The result then comes from the catalogue as for other commands.
  if (call.Name == u"inject"sv) {
    for (const ArgumentNode* argument : arguments) {
      if (argument->Name && *argument->Name != u"model"sv) continue;
      TypeShape* model = Infer(argument->Value, region);
      if (model->Keyword() && *model->Keyword() == u"model"sv && model->Instance)
        return model->Instance;
      break;
    }
  }
  if (command->ReturnShape) {
    if (TypeShape* parsed = ShapeText::Parse(analysis_, *command->ReturnShape)) {
      // When the written shape is a list, the type arguments fill the fields of its items and not
      // of the list itself.
      TypeShape* holder = parsed->Type() == u"list"sv ? parsed->Element() : parsed;
      if (holder && !command->Signatures.empty()) {
        const auto& parameters = command->Signatures.front().Parameters;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
          if (!parameters[i].TypeTarget) continue;
          const ArgumentNode* argument = Named(arguments, parameters[i].Name);
          // A parameter not given by name is taken from the same index, but only if the argument
          // there has no name: a named argument at index 1 never stands for parameter 1.
          if (!argument && i < arguments.size() && !arguments[i]->Name) argument = arguments[i];
          if (!argument) continue;
          TypeShape* type = Infer(argument->Value, region);
          if (type->Instance) {
            holder->Fields.Set(*parameters[i].TypeTarget,
                               FieldInfo(*parameters[i].TypeTarget, type->Instance));
          }
        }
      }
      return parsed;
    }
  }
  TypeShape* result = New(command->Returns);
  if (call.Name == u"files"sv) result->SetElement(New(u"file"));
  return result;
}

// Gives the shape named by the call's `as` argument, or null when the callable has no such
// parameter, the call leaves it out or it names no type. Null tells the caller to go on with its
// other rules. `declared_result` may be null and only matters when the named type is a map.
TypeShape* TypeInference::MappedShape(const CallableInfo* callable,
                                      const NodeList<ArgumentNode>& arguments, int32_t shift,
                                      const TypeShape* declared_result,
                                      const ExpressionRegion& region) {
  if (!callable || callable->Signatures.empty()) return nullptr;
  const auto& parameters = callable->Signatures.front().Parameters;
  int32_t index = -1;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // Both the name and the type must match: an `as` parameter that takes something other than a
    // type has no say in the result. Only the first signature is read.
    if (parameters[i].Name == u"as"sv && parameters[i].Type && *parameters[i].Type == u"type"sv) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  if (index < 0) return nullptr;
  const ArgumentNode* argument = Named(arguments, u"as");
  // `shift` is taken off the parameter's index to get the argument's: index 2 with shift 1 reads
  // argument 1. A negative position finds nothing.
  const int32_t position = index - shift;
  if (!argument && position >= 0 && position < static_cast<int32_t>(arguments.size()) &&
      !arguments[position]->Name) {
    argument = arguments[position];
  }
  if (!argument || !argument->Value) return nullptr;
  TypeShape* shape = nullptr;
  const int32_t offset = region.ToSource(argument->Value->Span.Start);
  // A bare word and a text literal are both looked up as type names at the place they are written.
  // Anything else must infer to a `type` value, whose Instance is the shape wanted.
  if (const auto* identifier = argument->Value->As<IdentifierNode>()) {
    shape = TypeNamed(identifier->Name, offset);
  } else if (const auto* literal = argument->Value->As<LiteralNode>();
             literal && literal->Kind == LiteralKind::String) {
    shape = TypeNamed(literal->Text, offset);
  } else {
    TypeShape* type = Infer(argument->Value, region);
    if (type->Type() == u"type"sv) shape = type->Instance;
  }
  if (!shape) return nullptr;
  // A map type read from something known to be a list describes its items, so the result is a list
  // of that map.
  if (shape->Type() == u"map"sv && declared_result && declared_result->Type() == u"list"sv) {
    TypeShape* list = New(u"list");
    list->SetElement(shape);
    return list;
  }
  return shape;
}

// Gives a list's type with its item type written out: an element of type `number` gives
// `number[]`, provided the native type cache has `number`. Lists of other items, or with no known
// element, give no value.
std::optional<std::u16string> TypeInference::TypedListReceiver(const TypeShape* shape) {
  if (!shape || shape->Type() != u"list"sv || !shape->Element()) return std::nullopt;
  if (!NativeTypeCache::Has(shape->Element()->Type())) return std::nullopt;
  return shape->Element()->Type() + u"[]";
}

// Picks the name under which the catalogue is searched: the shape's keyword, then its typed list
// form, then its plain type. The first two are used only if the catalogue has this method for
// exactly that receiver, so a method declared just for `list` is still found on a list of numbers.
// `shape` must not be null.
std::u16string TypeInference::ReceiverType(std::u16string_view name, const TypeShape* shape) const {
  const ReceiverFacts facts = shape->Facts();
  auto has = [&](std::u16string_view receiver) {
    for (const CallableInfo* method : catalog_.GetMethods(name, receiver, &facts)) {
      if (method->ReceiverType == receiver) return true;
    }
    return false;
  };
  if (shape->Keyword() && has(*shape->Keyword())) return *shape->Keyword();
  if (std::optional<std::u16string> typed = TypedListReceiver(shape); typed && has(*typed)) {
    return *typed;
  }
  return shape->Type();
}

// Methods declared in the document come first, then the fixed rules for lists and sets, which can
// carry the element shape along, and then the catalogue's candidates, narrowed by receiver and by
// argument count. A list or set method that no fixed rule answers falls through to the catalogue.
TypeShape* TypeInference::InferMethod(std::u16string_view name, TypeShape* receiver,
                                      const NodeList<ArgumentNode>& arguments,
                                      const ExpressionRegion& region) {
  if (!receiver) receiver = TypeShape::Unknown();
  if (Symbol* declared = analysis_.DeclaredMethod(receiver, name)) return declared->ReturnShape;
  const std::u16string& type = receiver->Type();
  if (name == u"shapes"sv && (type == u"list"sv || type == u"string"sv)) {
    return ShapesResult(receiver, arguments, region);
  }
  if (type == u"list"sv) {
    // A shape with a Base hands on that Base, so the result of `sort` or `chunk` is described by
    // the base list and not by the receiver's own shape.
    TypeShape* base_or_self = receiver->Base ? receiver->Base : receiver;
    if (name == u"pluck"sv && arguments.size() == 1) {
      return PluckedShape(analysis_, receiver->Element(), arguments[0]->Value);
    }
    if (name == u"cells"sv) {
      TypeShape* grid = base_or_self;
      const bool row = Named(arguments, u"row") != nullptr;
      const bool column = Named(arguments, u"column") != nullptr;
      // On a list of lists of numbers, `row` and `column` together give a number, one of them
      // gives a list of numbers, and neither gives the whole grid.
      if (row && column) {
        TypeShape* inner = grid->Element() ? grid->Element()->Element() : nullptr;
        return inner ? inner : TypeShape::Unknown();
      }
      if (!row && !column) return grid;
      return grid->Element() ? grid->Element() : New(u"list");
    }
    if (IsSameShapeMethod(name)) return base_or_self;
    if (IsNestingMethod(name)) {
      TypeShape* list = New(u"list");
      list->SetElement(base_or_self);
      // The length of each inner list is set from the size argument only for these two:
      // `combinations(2)` gives 2, and a size that can't be read gives -1. The other nesting
      // methods leave it at 0.
      list->ElementLength =
          name == u"combinations"sv || name == u"permutations"sv ? PickSize(arguments) : 0;
      return list;
    }
    if (name == u"positions_of"sv) {
      TypeShape* point = New(u"map");
      point->Fields.Add(u"row", FieldInfo(u"row", New(u"number")));
      point->Fields.Add(u"column", FieldInfo(u"column", New(u"number")));
      TypeShape* list = New(u"list");
      list->SetElement(point);
      return list;
    }
    if (IsItemMethod(name)) return receiver->Element() ? receiver->Element() : TypeShape::Unknown();
  }
  const ReceiverFacts facts = receiver->Facts();
  if (type == u"set"sv) {
    // The first candidate declared for `set` itself decides. If its result type fits no case here,
    // the loop ends and the general rules below take over.
    for (const CallableInfo* method : catalog_.GetMethods(name, u"set", &facts)) {
      if (method->ReceiverType != u"set"sv) continue;
      // `map` may turn the items into something else, so its set starts without an element shape.
      // Other methods that return a set keep the receiver's.
      if (method->Returns == u"set"sv) return name == u"map"sv ? New(u"set") : receiver;
      if (method->Returns == u"list"sv) {
        TypeShape* list = New(u"list");
        list->SetElement(receiver->Element());
        return list;
      }
      if (method->Returns == u"any"sv &&
          (name == u"find"sv || name == u"max"sv || name == u"min"sv)) {
        return receiver->Element() ? receiver->Element() : TypeShape::Unknown();
      }
      break;
    }
  }
  const std::u16string receiver_type = ReceiverType(name, receiver);
  std::vector<const CallableInfo*> kept;
  for (const CallableInfo* method : catalog_.GetMethods(name, receiver_type, &facts)) {
    // With a receiver of type `any` nothing can be ruled out yet, so each candidate stays.
    // Otherwise a method must both have a rank for the receiver and be accepted by the type rules.
    if (receiver_type == u"any"sv) {
      kept.push_back(method);
    } else if (catalog_.MethodRank(*method, receiver_type, &facts) != INT32_MAX &&
               WType::AcceptsMethod(method->ReceiverType, method->Name, receiver_type, &facts)) {
      kept.push_back(method);
    }
  }
  // Compared by address: this is the one shared shape for a declared `any`, not just a shape of
  // that type. Methods of concrete types are dropped for it, and if none is left the result is
  // `any` too.
  if (receiver == TypeShape::DeclaredAny()) {
    std::erase_if(kept, [](const CallableInfo* m) { return m->ReceiverType != u"any"sv; });
    if (kept.empty()) return TypeShape::DeclaredAny();
  }
  // If the candidates all belong to concrete types and disagree on the result, choosing one would
  // be a guess: one returning `number` and one `string` give Unknown. If they agree, the
  // receiver's type makes no difference and the search goes on.
  if (receiver_type == u"any"sv && !kept.empty()) {
    const bool all_typed = std::all_of(kept.begin(), kept.end(), [](const CallableInfo* m) {
      return m->ReceiverType != u"any"sv;
    });
    const bool mixed = std::any_of(kept.begin(), kept.end(), [&](const CallableInfo* m) {
      return m->Returns != kept.front()->Returns;
    });
    if (all_typed && mixed) return TypeShape::Unknown();
  }
  const CallableInfo* chosen = nullptr;
  const auto count = static_cast<int32_t>(arguments.size());
  for (const CallableInfo* method : kept) {
    // A negative MaxArgs means no upper limit: with MinArgs 1 and MaxArgs -1, one argument or more
    // fits.
    if (method->MinArgs() <= count && (method->MaxArgs() < 0 || count <= method->MaxArgs())) {
      chosen = method;
      break;
    }
  }
  // A call with the wrong number of arguments still gets the first candidate's result, so
  // expressions built on it keep a shape.
  if (!chosen && !kept.empty()) chosen = kept.front();
  if (!chosen) return TypeShape::Unknown();
  const bool csv_cells = chosen->Name == u"cells"sv && chosen->ReceiverType == u"csv"sv;
  if (csv_cells) {
    for (const ArgumentNode* argument : arguments) {
      const auto* word = argument->Value ? argument->Value->As<IdentifierNode>() : nullptr;
      // The bare word `columns` as a positional argument changes what comes back, so no shape is
      // claimed.
      if (!argument->Name && word && word->Name == u"columns"sv) return TypeShape::Unknown();
    }
  }
  // CSV cells without a `row` argument count as a list whatever the catalogue says. That makes
  // MappedShape wrap a map type given with `as:` in a list.
  const bool is_list = chosen->Returns == u"list"sv || (csv_cells && !Named(arguments, u"row"));
  if (!arguments.empty()) {
    TypeShape* declared = is_list ? New(u"list") : nullptr;
    if (TypeShape* mapped = MappedShape(chosen, arguments, 0, declared, region)) return mapped;
  }
  if (csv_cells && is_list) return New(u"list");
  return MethodResult(*chosen, receiver);
}

// Works from the callable and receiver alone. Having no arguments, it can't set the inner length
// of a nested list as InferMethod does.
TypeShape* TypeInference::MethodResult(const CallableInfo& callable, TypeShape* receiver) {
  if (receiver->Type() == u"list"sv) {
    if (IsSameShapeMethod(callable.Name)) return receiver->Base ? receiver->Base : receiver;
    if (IsNestingMethod(callable.Name)) {
      TypeShape* list = New(u"list");
      list->SetElement(receiver->Base ? receiver->Base : receiver);
      return list;
    }
    if (IsItemMethod(callable.Name)) {
      return receiver->Element() ? receiver->Element() : TypeShape::Unknown();
    }
  }
  return ShapeOfTypeName(callable.Returns);
}

// A single key gives a list of that field's shape; a list of keys gives a list of maps holding
// just those fields. With `name` a string, `pluck("name")` gives a list of strings. `item` and
// `argument` may be null, and what can't be found becomes Unknown.
TypeShape* TypeInference::PluckedShape(DocumentAnalysis& analysis, const TypeShape* item,
                                       ExprPtr argument) {
  auto key_of = [](ExprPtr node) -> std::optional<std::u16string> {
    if (!node) return std::nullopt;
    if (const auto* identifier = node->As<IdentifierNode>()) {
      return std::u16string(identifier->Name);
    }
    if (const auto* literal = node->As<LiteralNode>();
        literal && literal->Kind == LiteralKind::String) {
      return std::u16string(literal->Text);
    }
    // A member path is looked up as one dotted key, not followed field by field.
    if (const auto* member = node->As<MemberNode>()) return member->DottedName();
    return std::nullopt;
  };
  auto field_of = [&](const std::u16string& key) {
    if (item) {
      if (const FieldInfo* field = item->Fields.Find(key)) return *field;
    }
    return FieldInfo(key, TypeShape::Unknown());
  };
  TypeShape* list = analysis.New<TypeShape>(u"list");
  if (const auto* keys = argument ? argument->As<ListNode>() : nullptr) {
    TypeShape* map = analysis.New<TypeShape>(u"map");
    for (ExprPtr entry : keys->Items) {
      // An entry that is no readable key is left out of the map, while a key the item lacks stays
      // in it with an Unknown shape.
      if (std::optional<std::u16string> key = key_of(entry)) map->Fields.Add(*key, field_of(*key));
    }
    list->SetElement(map);
    return list;
  }
  std::optional<std::u16string> key = key_of(argument);
  list->SetElement(key ? field_of(*key).Shape : TypeShape::Unknown());
  return list;
}

// Reads the size from the first argument that is positional or named `size`; arguments with other
// names are passed over. -1 stands for a size that isn't known: no such argument, a value that is
// no number literal, or text that doesn't read as a 32-bit integer.
int32_t TypeInference::PickSize(const NodeList<ArgumentNode>& arguments) {
  for (const ArgumentNode* argument : arguments) {
    if (argument->Name && *argument->Name != u"size"sv) continue;
    const auto* literal = argument->Value ? argument->Value->As<LiteralNode>() : nullptr;
    if (!literal || literal->Kind != LiteralKind::Number) return -1;
    return Syntax::NumberText::TryReadInt32(literal->Text).value_or(-1);
  }
  return -1;
}

}  // namespace Wendril::Language
