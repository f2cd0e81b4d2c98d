// A model's table made from its columns: the table with its foreign keys and indexes, then the
// pivot tables of its many-to-many relations whose other table exists. `$db->create_table(Post)`
// calls it, and so does the first use of an `auto_create` model whose table is missing.
#pragma once

namespace Wendril::Core {
class Interpreter;
}

namespace Wendril::Data {

class Database;
class ModelInfo;

namespace ModelTables {

// True when the table did not exist before.
bool Create(Database& db, Core::Interpreter* interpreter, ModelInfo& model);
// Makes the tables of an auto_create model (and of the auto_create models it belongs to) that
// are missing.
void Ensure(Database& db, Core::Interpreter* interpreter, ModelInfo& model);

}  // namespace ModelTables

}  // namespace Wendril::Data
