// The catalogue of built-in diagnostic codes, "WD" and four digits, grouped by
// the first digit: 1 the shape of the file, 2 values, 3 statements, 4 names,
// 5 calls, 6 style. Project rules add codes outside it; `All` tells them apart.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Wendril::Syntax::DiagnosticCodes {

// The one table of codes: X(constant, code) with what the code reports.
// There is no WD6015, WD6016 or WD6017.
// clang-format off
#define WENDRIL_DIAGNOSTIC_CODES(X) \
  X(MarkupSyntax, "WD1001") /* something written where it can't go: an unclosed quote, bracket or comment, or two statements sharing a line */ \
  X(MismatchedEndTag, "WD1002") /* an XML end tag that doesn't match its start tag */ \
  X(UnclosedElement, "WD1003") /* a block or element that is never closed */ \
  X(InvalidAttribute, "WD1004") /* an argument written wrongly (arguments in brackets are name: value, separated by commas) */ \
  X(DuplicateAttribute, "WD1005") /* the same argument given twice */ \
  X(InvalidToolingRule, "WD1006") /* an invalid declaration in the project rules file */ \
  X(ExpressionSyntax, "WD2001") /* a value not written correctly (the message says what was expected) */ \
  X(AssignmentNotAllowed, "WD2002") /* `=` where a value is expected */ \
  X(StatementSyntax, "WD2003") /* two statements run together, or a statement that does nothing */ \
  X(BareIdentifier, "WD2004") /* a bare word used as a value */ \
  X(TextNotFilledIn, "WD2005") /* a variable named inside single quotes, which is never filled in; also SQL text filled in before it reaches the query command */ \
  X(FunctionNotCalled, "WD2006") /* a function printed or filled into text instead of called */ \
  X(UnknownElement, "WD3001") /* no statement of this name */ \
  X(RetiredElement, "WD3002") /* a statement that is no longer needed or was removed or renamed */ \
  X(UnknownAttribute, "WD3003") /* a statement has no argument of this name */ \
  X(RetiredAttribute, "WD3004") /* an argument that was removed or renamed */ \
  X(MissingAttribute, "WD3005") /* a required argument is missing */ \
  X(InvalidAttributeValue, "WD3006") /* an argument value it can't take */ \
  X(MisplacedElement, "WD3007") /* a statement in the wrong place */ \
  X(StrayText, "WD3008") /* something a block can't hold */ \
  X(MissingImport, "WD3009") /* something from a package that isn't imported */ \
  X(UnknownPackage, "WD3010") /* an import of a package that doesn't exist */ \
  X(ImportCycle, "WD3011") /* imports that go round in a circle */ \
  X(ImportNotFound, "WD3012") /* an import of a file that isn't there */ \
  X(UndefinedVariable, "WD4001") /* a variable read before it has a value */ \
  X(SetUndeclared, "WD4002") /* a variable updated before it has a value */ \
  X(AssignConst, "WD4003") /* a constant given a new value */ \
  X(DuplicateDeclaration, "WD4004") /* the same name declared twice */ \
  X(UndefinedFunction, "WD4005") /* a function that doesn't exist */ \
  X(RetiredSigil, "WD4006") /* an old way of naming a variable */ \
  X(DocParameter, "WD4007") /* a doc comment describing a parameter the function doesn't have */ \
  X(Deprecated, "WD4008") /* use of something marked deprecated */ \
  X(UnknownCommand, "WD5001") /* a command that doesn't exist */ \
  X(RetiredCommand, "WD5002") /* a command that was removed */ \
  X(UnknownMethod, "WD5003") /* a method the value doesn't have */ \
  X(ArgumentCount, "WD5004") /* too few or too many arguments */ \
  X(TypeMismatch, "WD5005") /* a value of the wrong type for what is done with it */ \
  X(PlannedFeature, "WD5006") /* a feature that is described but not yet runnable */ \
  X(UnknownParameter, "WD5007") /* a call naming an argument the function doesn't have */ \
  X(NamedArgument, "WD5008") /* a named argument given twice, a flag on a parameter that isn't true/false, or two members of a one-of group */ \
  X(InvalidArgumentValue, "WD5009") /* a word outside an argument's fixed set of words; also an ability a policy doesn't have */ \
  X(UnknownField, "WD5010") /* a field the value doesn't have; also a private member used outside its type */ \
  X(UnknownErrorType, "WD5011") /* an error type that isn't declared */ \
  X(InvalidTypedValue, "WD5012") /* a value that doesn't fit its declared type */ \
  X(UnknownColumn, "WD5013") /* a column the model doesn't have; also a table no migration or model makes */ \
  X(ModelDrift, "WD5014") /* a model that the migrations don't match */ \
  X(DuplicateLiteralPattern, "WD5015") /* two visible literal types declaring the same pattern */ \
  X(UnhandledError, "WD5016") /* a known error type that can escape the script */ \
  X(UncheckedInjection, "WD5017") /* an injected record of a model with a policy that nothing asks */ \
  X(MaybeNull, "WD5018") /* a value that may be null used before anything checks it */ \
  X(EntryFunctionCalled, "WD5019") /* a script calling its own main function */ \
  X(UnprovenType, "WD5020") /* in a strict file, a value whose type can't be proved */ \
  X(PreferEarlyExit, "WD6001") /* an else where an early return, continue or break reads better */ \
  X(UnusedFunction, "WD6002") /* a function nothing calls */ \
  X(UnusedVariable, "WD6003") /* a variable whose value is never read */ \
  X(UnusedParameter, "WD6004") /* a parameter the function never reads */ \
  X(UnusedImport, "WD6005") /* an import nothing uses */ \
  X(PreferArrayList, "WD6006") /* a list written as one string */ \
  X(MissingParameterType, "WD6007") /* a function parameter with no type */ \
  X(OneTypePerFile, "WD6008") /* a second type in one file */ \
  X(QuoteText, "WD6009") /* text written as a bare word */ \
  X(BareDeclaration, "WD6010") /* a variable set without its $, or a parameter declared with one */ \
  X(BoolWords, "WD6011") /* yes/no where true/false is meant */ \
  X(OneSpelling, "WD6012") /* a second spelling of something that has one form */ \
  X(NamingStyle, "WD6013") /* a name that breaks the naming rules */ \
  X(TypeForm, "WD6014") /* a type written the long way */ \
  X(DurationUnit, "WD6018") /* a length of time without its unit */ \
  X(BareStringInterpolation, "WD6019") /* an unbraced reference inside double quotes */ \
  X(PlainTextQuotes, "WD6020") /* text in double quotes with nothing to fill in */ \
  X(PreferWrapAround, "WD6021") /* a number wrapped round the long way instead of with %% */ \
  X(CommentedDivision, "WD6022") /* whole-number division written as a comment (//) */ \
  X(MinusBeforePower, "WD6023") /* a minus in front of a power without brackets */ \
  X(FlagValue, "WD6024") /* a yes/no option given true or false by name */ \
  X(MaskSymbolItself, "WD6025") /* a mask symbol that maps a character to itself */ \
  X(UnusedMaskSymbol, "WD6026") /* a mask symbol the layout doesn't use */
// clang-format on

#define WENDRIL_DIAGNOSTIC_CONSTANT(name, code) \
  inline constexpr std::u16string_view name = u"" code;
WENDRIL_DIAGNOSTIC_CODES(WENDRIL_DIAGNOSTIC_CONSTANT)
#undef WENDRIL_DIAGNOSTIC_CONSTANT

// Every code of the table, compared ordinally. Built on first use from the
// table itself, read-only afterwards.
const std::set<std::u16string_view>& All();

// The error-code guide's address (ending with its anchor mark) followed by
// the code in lower case; no code gives the bare address.
std::u16string HelpUrl(std::optional<std::u16string_view> code = std::nullopt);

// The codes editors show as faded, unused code.
bool IsUnnecessary(std::optional<std::u16string_view> code);

}  // namespace Wendril::Syntax::DiagnosticCodes
