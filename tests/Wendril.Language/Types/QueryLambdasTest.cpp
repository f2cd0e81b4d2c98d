// A query's lambda is given a row of its model, in both forms: a field the
// model doesn't have is found in the condition, one it has is not.
#include <string>
#include <vector>

#include "TypesFixture.h"

namespace Wendril::Language::Testing {
namespace {

class QueryLambdasTest : public TypesTest {};

TEST_F(QueryLambdasTest, RowsOfTheModel) {
  left_out_ = {u"WD6007"};
  const std::vector<FormsCase> cases = {
      {"a misspelt field in a condition, and the fields the model has",
       u"import Wendril.Data\nmodel Member {\n  name: string\n  age: int\n}\n"
       u"$q = Member->where(fn(m) => $m.nmae == 'x')\n"
       u"$r = Member->where_not(fn(m) => $m.age > 3 and $m.id > 0)\n",
       u"<wendril><import package=\"Wendril.Data\"/><model name=\"Member\">"
       u"<field name=\"name\" type=\"string\"/><field name=\"age\" type=\"int\"/></model>"
       u"<let name=\"q\" value=\"Member->where(fn(m) => $m.nmae == 'x')\"/>"
       u"<let name=\"r\" value=\"Member->where_not(fn(m) => $m.age > 3 and $m.id > 0)\"/>"
       u"</wendril>",
       {"WD5010 e 'nmae' Member has no field 'nmae'. Did you mean name? [Change to name: name]"}},
  };
  ExpectBothForms(cases, [this](const std::u16string& text, const std::u16string& path) {
    return Reports(text, path);
  });
}

}  // namespace
}  // namespace Wendril::Language::Testing
