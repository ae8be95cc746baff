/*
 * TSqlite owns one connection, and Prepare hands out TSqlStatement objects that keep its raw
 * handle for error texts, so the connection must outlive them. Every failing call goes through
 * check and fail, which throw ESqlError with the primary result code and the most specific message
 * available. TTransaction begins an immediate transaction when built and rolls back when destroyed
 * unless Commit succeeded.
 */
#include "Sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace {

[[noreturn]] void fail(sqlite3 *db, int code)
{
    // Open enables extended codes, so the low byte recovers the primary one: SQLITE_BUSY_SNAPSHOT,
    // 517, gives 5, SQLITE_BUSY, which is what the predicates below test.
    const int primary = code & 0xff;
    QString text = QString::fromUtf8(sqlite3_errstr(code));
    // The connection's message is preferred when it says more than the generic text of the code.
    if (db) {
        const QString detail = QString::fromUtf8(sqlite3_errmsg(db));
        if (!detail.isEmpty() && detail != text)
            text = detail;
    }
    throw ESqlError(primary, text);
}

void check(sqlite3 *db, int code)
{
    if (code != SQLITE_OK)
        fail(db, code);
}

} // namespace

bool ESqlError::Corrupt() const
{
    return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB;
}

bool ESqlError::Busy() const
{
    return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED;
}

bool ESqlError::Full() const
{
    return code_ == SQLITE_FULL;
}

bool ESqlError::ReadOnly() const
{
    return code_ == SQLITE_READONLY || code_ == SQLITE_CANTOPEN || code_ == SQLITE_PERM || code_ == SQLITE_AUTH;
}

QString SqliteErrorText(int code)
{
    return QString::fromUtf8(sqlite3_errstr(code));
}

// ---- TSqlStatement

TSqlStatement::TSqlStatement(sqlite3 *db, const char *sql) : db_(db)
{
    check(db_, sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr));
}

TSqlStatement::~TSqlStatement()
{
    sqlite3_finalize(statement_);
}

TSqlStatement::TSqlStatement(TSqlStatement &&other) noexcept
    : db_(std::exchange(other.db_, nullptr)), statement_(std::exchange(other.statement_, nullptr))
{
}

TSqlStatement &TSqlStatement::operator=(TSqlStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(statement_);
        db_ = std::exchange(other.db_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

TSqlStatement &TSqlStatement::Bind(int index, qint64 value)
{
    check(db_, sqlite3_bind_int64(statement_, index, value));
    return *this;
}

TSqlStatement &TSqlStatement::Bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed on
    // return; the explicit byte length keeps embedded NULs.
    check(db_, sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

TSqlStatement &TSqlStatement::BindNull(int index)
{
    check(db_, sqlite3_bind_null(statement_, index));
    return *this;
}

bool TSqlStatement::Step()
{
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // Reset before throwing, so the caller can catch the error and run the statement again.
    sqlite3_reset(statement_);
    fail(db_, code);
}

void TSqlStatement::Reset()
{
    sqlite3_reset(statement_);
    // Without clearing, a parameter not bound on the next run would keep this run's value; once
    // cleared it is NULL.
    sqlite3_clear_bindings(statement_);
}

qint64 TSqlStatement::Int(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

QString TSqlStatement::Text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
    // A NULL column gives a null pointer and so an empty QString; the byte count is read after the
    // text so that it matches the UTF-8 form.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement_, column)) : QString();
}

bool TSqlStatement::IsNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// ---- TSqlite

TSqlite::~TSqlite()
{
    Close();
}

void TSqlite::Open(const QString &path)
{
    Close();
    sqlite3 *db = nullptr;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // A failed open usually still hands back a handle, whose message is read before it is
        // closed.
        const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : SqliteErrorText(code);
        sqlite3_close(db);
        throw ESqlError(code & 0xff, detail);
    }
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
}

void TSqlite::Close()
{
    if (db_) {
        // close_v2 defers the real close until every prepared statement has been finalized.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void TSqlite::Exec(const char *sql)
{
    check(db_, sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

TSqlStatement TSqlite::Prepare(const char *sql)
{
    return TSqlStatement(db_, sql);
}

QString TSqlite::Value(const char *sql)
{
    TSqlStatement statement(db_, sql);
    return statement.Step() ? statement.Text(0) : QString();
}

qint64 TSqlite::LastId() const
{
    return sqlite3_last_insert_rowid(db_);
}

TSqlite::TTransaction::TTransaction(TSqlite &db) : db_(db)
{
    db_.Exec("BEGIN IMMEDIATE");
}

TSqlite::TTransaction::~TTransaction()
{
    // The rollback's result is ignored so that the destructor never throws.
    if (open_)
        sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSqlite::TTransaction::Commit()
{
    db_.Exec("COMMIT");
    // Cleared only after COMMIT succeeded: a failed COMMIT throws first, and the destructor still
    // rolls back.
    open_ = false;
}
