#pragma once

#include "Exceptions.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// A failure of the database: SQLite's result code and its words.
class ESqlError : public Exception
{
public:
    ESqlError(int code, const QString &message) : Exception(message), code_(code) {}
    // SQLite's primary result code (SQLITE_BUSY, SQLITE_FULL ...).
    int Code() const { return code_; }
    bool Corrupt() const;
    bool Busy() const;
    bool Full() const;
    bool ReadOnly() const;

private:
    int code_;
};

// One statement, prepared once and run again with new values. Columns and
// parameters count from 0 and 1, as SQLite's do.
class TSqlStatement
{
public:
    TSqlStatement() = default;
    TSqlStatement(sqlite3 *db, const char *sql);
    ~TSqlStatement();
    TSqlStatement(TSqlStatement &&other) noexcept;
    TSqlStatement &operator=(TSqlStatement &&other) noexcept;
    TSqlStatement(const TSqlStatement &) = delete;
    TSqlStatement &operator=(const TSqlStatement &) = delete;

    TSqlStatement &Bind(int index, qint64 value);
    TSqlStatement &Bind(int index, const QString &value);
    TSqlStatement &BindNull(int index);
    // True while there is a row to read; false once done.
    bool Step();
    // Ready to run again, its values cleared.
    void Reset();

    qint64 Int(int column) const;
    QString Text(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *statement_ = nullptr;
};

// The connection to one database file; what fails throws ESqlError.
class TSqlite
{
public:
    TSqlite() = default;
    ~TSqlite();
    TSqlite(const TSqlite &) = delete;
    TSqlite &operator=(const TSqlite &) = delete;

    // Opens the file, making it where there is none.
    void Open(const QString &path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    void Exec(const char *sql);
    TSqlStatement Prepare(const char *sql);
    // The value of a one-row, one-column query (a pragma's).
    QString Value(const char *sql);
    qint64 LastId() const;

    // The transaction a command writes in; rolled back when it is not committed.
    class TTransaction
    {
    public:
        explicit TTransaction(TSqlite &db);
        ~TTransaction();
        TTransaction(const TTransaction &) = delete;
        TTransaction &operator=(const TTransaction &) = delete;
        void Commit();

    private:
        TSqlite &db_;
        bool open_ = true;
    };

private:
    friend class TSqlStatement;
    sqlite3 *db_ = nullptr;
};

// What SQLite says of a code, for messages.
QString SqliteErrorText(int code);
