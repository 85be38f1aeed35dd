// Placeholder until the SQLite engine lands: every call fails loudly.
#include "packaging/DaoEngine.h"
#include "app/AppError.h"

namespace {
// Every engine call that is not implemented yet throws an AppError with ErrNo::DbSqliteBase, so
// callers reach their usual error handling.
[[noreturn]] void notBuilt() { throw AppError(ErrNo::DbSqliteBase, QStringLiteral("database engine not built yet")); }
}
// An invalid QVariant counts as Null, as well as a valid one that holds null.
bool Dao::IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }
std::shared_ptr<Database> Workspace::OpenDatabase(const QString&) { notBuilt(); }
Workspace& DBEngine::Workspaces(int) { return m_workspace; }
void DBEngine::CompactDatabase(const QString&, const QString&, int) { notBuilt(); }
Database::Database(std::shared_ptr<Connection> c) : m_connection(std::move(c)) {}
Database::~Database() = default;
void Database::Close() {}
