#pragma once

// A small owner of one sqlite3 connection and its prepared statements, for the
// site maker. Every failure throws std::runtime_error naming the file.

#include <QString>
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class SqliteFile
{
public:
    // create: make a new file (fails when one exists); otherwise open an
    // existing file for writing (fails when it is missing).
    SqliteFile(const QString& path, bool create);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    void exec(const char* sql);
    // The first column of the first row as an integer (0 when Null or no row).
    std::int64_t scalar(const char* sql);
    [[noreturn]] void fail(const char* what) const;

    class Statement
    {
    public:
        Statement(SqliteFile& file, const char* sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        // Columns are numbered from 1 as in SQLite.
        void bindNull(int column);
        void bindInt(int column, std::int64_t value);
        void bindText(int column, const std::string& value);
        // Runs the statement to its end and makes it ready for the next row.
        void run();
        // Steps once: true while a row is there.
        bool next();
        std::string text(int column) const; // columns from 0; Null gives ""
        bool isNull(int column) const;

    private:
        SqliteFile& m_file;
        sqlite3_stmt* m_stmt = nullptr;
    };

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};
