#pragma once

// Makes a site's data directory as the wizard expects it: dbLocal.mdb, and the
// package directory with the empty template dbDistribute.mdb; nothing else.
// Used by the qtm-make-site tool, the demo, the tests and the benchmarks.

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

namespace SiteMaker {

struct LogRow
{
    QDateTime dateReplication;
    std::int64_t candIdEnd = -1;
    std::int64_t testIdEnd = -1;
    std::int64_t qtmIdEnd = -1;
};

struct Options
{
    QString directory; // made when missing; must not hold a site already
    int candidates = 10;
    int tests = 20;
    int qtmTests = 5;
    std::uint32_t seed = 1; // same seed, same rows
    QList<LogRow> logRows;  // written to tblTransactionLog in this order
};

// Makes the whole site. Throws std::runtime_error with a readable text.
void MakeSite(const Options& options);

// The pieces, for fixtures that need an odd site.
void CreateLocalDatabase(const QString& path);    // the four tables, empty
void CreateTemplateDatabase(const QString& path); // tblCandidate, tblTest and tblInfo, empty
// Appends rows with ids following the table's greatest id (1 when empty);
// realistic values, some columns Null. Returns the last id written.
std::int64_t AddCandidates(const QString& localPath, int count, std::uint32_t seed = 1);
std::int64_t AddTests(const QString& localPath, int count, std::uint32_t seed = 1);
std::int64_t AddQtmTests(const QString& localPath, int count, std::uint32_t seed = 1);
void AddLogRow(const QString& localPath, const LogRow& row);

// Reads "YYYY-MM-DD HH:MM:SS,cand,test,qtm" (the tool's --log value).
// Throws std::runtime_error naming what is wrong.
LogRow ParseLogRow(const QString& text);

} // namespace SiteMaker
