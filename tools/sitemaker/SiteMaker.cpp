/*
 * Builds a site's two SQLite files and fills them with generated rows. MakeSite checks its options
 * before it touches the disk. It then creates the template file and the local file, and inserts
 * candidates, tests, QTM tests and log rows in that order over one connection. If any of those
 * steps throws, it deletes both files. The Add* functions open an existing local file and reuse
 * the same helpers, each continuing from the table's greatest id. ParseLogRow turns the
 * command-line text into a LogRow for either path.
 */
#include "SiteMaker.h"

#include "SiteValues.h"
#include "SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <stdexcept>

namespace SiteMaker {
namespace {

// The local tables carry integer primary keys, and tblCandidate also has notes and created, which
// the template lacks. The ss_no indexes serve lookups by number, and tblTransactionLog numbers its
// own rows and gives remarks an empty default.
const char* const LocalSchema = R"(
CREATE TABLE tblCandidate (
    candidate_id INTEGER PRIMARY KEY,
    ss_no TEXT, first_name TEXT, last_name TEXT, birth_date DATETIME, sex TEXT,
    h_addr1 TEXT, h_city TEXT, h_st TEXT, h_zip TEXT, h_phone TEXT, o_phone TEXT,
    f_phone TEXT, race TEXT, o_name TEXT, o_addr1 TEXT, o_city TEXT, o_st TEXT, o_zip TEXT,
    email TEXT, cur_pos TEXT, cur_years TEXT, juris TEXT, ty_org TEXT, stat TEXT,
    notes TEXT, created DATETIME);
CREATE INDEX idxCandidateSsNo ON tblCandidate (ss_no);
CREATE INDEX idxCandidateName ON tblCandidate (last_name, first_name);
CREATE TABLE tblTest (
    test_id INTEGER PRIMARY KEY, ss_no TEXT, date_exam DATETIME, total_answered INTEGER,
    score INTEGER, entered_by TEXT);
CREATE INDEX idxTestSsNo ON tblTest (ss_no);
CREATE TABLE tblQtmTest (
    test_id INTEGER PRIMARY KEY, ss_no TEXT, date_exam DATETIME, total_answered INTEGER,
    score INTEGER, Type TEXT);
CREATE INDEX idxQtmTestSsNo ON tblQtmTest (ss_no);
CREATE TABLE tblTransactionLog (
    tr_id INTEGER PRIMARY KEY AUTOINCREMENT, date_replication DATETIME, cand_id_end INTEGER,
    test_id_end INTEGER, qtm_id_end INTEGER, remarks TEXT DEFAULT '');
)";

// The template has no id columns, and its single tblTest carries Type. tblInfo is the only table
// that starts with rows: two key/value pairs.
const char* const TemplateSchema = R"(
CREATE TABLE tblCandidate (
    ss_no TEXT, first_name TEXT, last_name TEXT, birth_date DATETIME, sex TEXT,
    h_addr1 TEXT, h_city TEXT, h_st TEXT, h_zip TEXT, h_phone TEXT, o_phone TEXT,
    f_phone TEXT, race TEXT, o_name TEXT, o_addr1 TEXT, o_city TEXT, o_st TEXT, o_zip TEXT,
    email TEXT, cur_pos TEXT, cur_years TEXT, juris TEXT, ty_org TEXT, stat TEXT);
CREATE TABLE tblTest (
    ss_no TEXT, date_exam DATETIME, total_answered INTEGER, score INTEGER, Type TEXT);
CREATE TABLE tblInfo (info_key TEXT PRIMARY KEY, info_value TEXT);
INSERT INTO tblInfo (info_key, info_value) VALUES ('format version', '2.0');
INSERT INTO tblInfo (info_key, info_value) VALUES ('issued by', 'ZVK');
)";

// A new file is private to its maker until it is complete: nothing is lost
// when the machine stops half-way, so it is written without waiting for the
// disk. The journal mode stays the default rollback journal.
void TuneForBulk(SqliteFile& db)
{
    // A negative cache_size counts KiB, so this asks SQLite for a 64 MiB page cache.
    db.exec("PRAGMA synchronous=OFF");
    db.exec("PRAGMA cache_size=-65536");
}

// Runs before any transaction or file is opened, so a negative count fails without side effects. A
// count of zero is allowed and adds nothing.
void CheckCount(int count)
{
    if (count < 0)
        throw std::runtime_error("the number of rows to add must not be negative");
}

// An empty optional becomes SQL Null; otherwise the text is bound.
void Bind(SqliteFile::Statement& s, int column, const SiteValues::Value& value)
{
    if (value)
        s.bindText(column, *value);
    else
        s.bindNull(column);
}

// Appends count candidates in one transaction and returns the last id written. Example: with a
// greatest id of 10 and count 3, it writes ids 11, 12 and 13 and returns 13. With count 0 it
// returns the current greatest id, or 0 for an empty table. If a step throws, COMMIT is never
// reached and the SqliteFile destructor rolls the rows back.
std::int64_t AddCandidatesTo(SqliteFile& db, int count, std::uint32_t seed)
{
    CheckCount(count);
    // IMMEDIATE takes the write lock before MAX is read, so no other writer can insert between
    // reading the greatest id and using the ids after it.
    db.exec("BEGIN IMMEDIATE");
    // MAX over an empty table is Null, which scalar turns into 0, so the first id written is 1.
    std::int64_t id = db.scalar("SELECT MAX(candidate_id) FROM tblCandidate");
    SqliteFile::Statement insert(
        db, "INSERT INTO tblCandidate (candidate_id, ss_no, first_name, last_name, birth_date, "
            "sex, h_addr1, h_city, h_st, h_zip, h_phone, o_phone, f_phone, race, o_name, "
            "o_addr1, o_city, o_st, o_zip, email, cur_pos, cur_years, juris, ty_org, stat, "
            "notes, created) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < count; ++i) {
        ++id;
        const SiteValues::Candidate c = SiteValues::MakeCandidate(seed, id);
        insert.bindInt(1, id);
        // Parameter 1 is the id, so data[0] (ss_no) goes to parameter 2 and data[23] to parameter
        // 25. Notes and created follow at 26 and 27.
        for (int column = 0; column < SiteValues::CandidateColumns; ++column)
            Bind(insert, column + 2, c.data[std::size_t(column)]);
        Bind(insert, SiteValues::CandidateColumns + 2, c.notes);
        insert.bindText(SiteValues::CandidateColumns + 3, c.created);
        insert.run();
    }
    db.exec("COMMIT");
    return id;
}

// Runs inside the caller's transaction. The fixed order by id keeps MakeTest's pick by index the
// same for the same rows. Candidates with a Null ss_no are not offered.
std::vector<std::string> CandidateSsNos(SqliteFile& db)
{
    std::vector<std::string> ssNos;
    SqliteFile::Statement select(
        db, "SELECT ss_no FROM tblCandidate WHERE ss_no IS NOT NULL ORDER BY candidate_id");
    while (select.next())
        ssNos.push_back(select.text(0));
    return ssNos;
}

// qtm picks the table and its sixth column: Type for tblQtmTest, entered_by for tblTest. Ids, the
// transaction and the return value work as in AddCandidatesTo.
std::int64_t AddTestsTo(SqliteFile& db, int count, std::uint32_t seed, bool qtm)
{
    CheckCount(count);
    db.exec("BEGIN IMMEDIATE");
    const std::vector<std::string> ssNos = CandidateSsNos(db);
    std::int64_t id =
        db.scalar(qtm ? "SELECT MAX(test_id) FROM tblQtmTest" : "SELECT MAX(test_id) FROM tblTest");
    SqliteFile::Statement insert(
        db, qtm ? "INSERT INTO tblQtmTest (test_id, ss_no, date_exam, total_answered, score, "
                  "Type) VALUES (?,?,?,?,?,?)"
                : "INSERT INTO tblTest (test_id, ss_no, date_exam, total_answered, score, "
                  "entered_by) VALUES (?,?,?,?,?,?)");
    for (int i = 0; i < count; ++i) {
        ++id;
        const SiteValues::Test t = SiteValues::MakeTest(seed, id, ssNos, qtm);
        insert.bindInt(1, id);
        insert.bindText(2, t.ssNo);
        insert.bindText(3, t.dateExam);
        insert.bindInt(4, t.totalAnswered);
        // An empty score stands for an ungraded test and is stored as Null.
        if (t.score)
            insert.bindInt(5, *t.score);
        else
            insert.bindNull(5);
        if (qtm)
            Bind(insert, 6, t.type);
        else
            insert.bindText(6, t.enteredBy);
        insert.run();
    }
    db.exec("COMMIT");
    return id;
}

// Opens no transaction of its own. MakeSite wraps all its log rows in one, while AddLogRow leaves
// each insert to autocommit. tr_id comes from AUTOINCREMENT, and remarks takes its default.
void AddLogRowTo(SqliteFile& db, const LogRow& row)
{
    SqliteFile::Statement insert(db, "INSERT INTO tblTransactionLog (date_replication, "
                                     "cand_id_end, test_id_end, qtm_id_end) VALUES (?,?,?,?)");
    // The text uses the same pattern ParseLogRow reads. A default-constructed LogRow has no valid
    // date and stores Null.
    if (row.dateReplication.isValid())
        insert.bindText(
            1, row.dateReplication.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
    else
        insert.bindNull(1);
    insert.bindInt(2, row.candIdEnd);
    insert.bindInt(3, row.testIdEnd);
    insert.bindInt(4, row.qtmIdEnd);
    insert.run();
}

} // namespace

void CreateLocalDatabase(const QString& path)
{
    // Opening with create set throws when the file exists, so an existing database is never
    // overwritten.
    SqliteFile db(path, true);
    db.exec(LocalSchema);
}

void CreateTemplateDatabase(const QString& path)
{
    SqliteFile db(path, true);
    db.exec(TemplateSchema);
}

std::int64_t AddCandidates(const QString& localPath, int count, std::uint32_t seed)
{
    SqliteFile db(localPath, false);
    return AddCandidatesTo(db, count, seed);
}

std::int64_t AddTests(const QString& localPath, int count, std::uint32_t seed)
{
    SqliteFile db(localPath, false);
    return AddTestsTo(db, count, seed, false);
}

std::int64_t AddQtmTests(const QString& localPath, int count, std::uint32_t seed)
{
    SqliteFile db(localPath, false);
    return AddTestsTo(db, count, seed, true);
}

void AddLogRow(const QString& localPath, const LogRow& row)
{
    SqliteFile db(localPath, false);
    AddLogRowTo(db, row);
}

void MakeSite(const Options& options)
{
    // All input checks come before any directory or file is made, so bad options leave the disk
    // untouched.
    if (options.directory.isEmpty())
        throw std::runtime_error("no directory given for the site");
    CheckCount(options.candidates);
    CheckCount(options.tests);
    CheckCount(options.qtmTests);
    const QDir dir(options.directory);
    const QString localPath = dir.filePath(QStringLiteral("dbLocal.mdb"));
    const QString templatePath = dir.filePath(QStringLiteral("package/dbDistribute.mdb"));
    // Refusing when either file exists means the cleanup below can only ever delete files this
    // call created.
    for (const QString& path : {localPath, templatePath})
        if (QFileInfo::exists(path))
            throw std::runtime_error(
                QStringLiteral("%1 holds a site already (%2 exists); it is left as it is")
                    .arg(options.directory, path)
                    .toStdString());
    // mkpath also makes the site directory itself, and it succeeds when both already exist.
    if (!QDir().mkpath(dir.filePath(QStringLiteral("package"))))
        throw std::runtime_error(QStringLiteral("cannot make the directory %1")
                                     .arg(dir.filePath("package"))
                                     .toStdString());

    try {
        CreateTemplateDatabase(templatePath);
        // Only this freshly made file gets TuneForBulk; files opened by the Add* functions keep
        // SQLite's defaults.
        SqliteFile db(localPath, true);
        TuneForBulk(db);
        db.exec(LocalSchema);
        // Each helper commits its own transaction, so the tests can pick from the candidates
        // committed just before.
        AddCandidatesTo(db, options.candidates, options.seed);
        AddTestsTo(db, options.tests, options.seed, false);
        AddTestsTo(db, options.qtmTests, options.seed, true);
        // One transaction for all log rows keeps their order and avoids a commit per row.
        if (!options.logRows.isEmpty()) {
            db.exec("BEGIN IMMEDIATE");
            for (const LogRow& row : options.logRows)
                AddLogRowTo(db, row);
            db.exec("COMMIT");
        }
    } catch (...) {
        // Leave no half-made site behind: it would be refused next time.
        for (const QString& path : {localPath, templatePath}) {
            // db was declared inside the try, so it has already rolled back and closed by the time
            // this runs. QFile::remove on a missing file just returns false.
            QFile::remove(path);
            // The default rollback journal is named after the database with "-journal" added, and
            // it can remain after an interrupted transaction.
            QFile::remove(path + QStringLiteral("-journal"));
        }
        throw;
    }
}

// Example: "2001-03-04 05:06:07, 12, 40, 7" gives a date and ends 12, 40 and 7. The spaces around
// the commas are trimmed, and negative numbers are accepted.
LogRow ParseLogRow(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Builds the exception rather than throwing it, so each check below throws with its own reason
    // and the whole input text.
    auto bad = [&](const QString& why) {
        return std::runtime_error(
            QStringLiteral("log row \"%1\": %2 (expected \"YYYY-MM-DD HH:MM:SS,cand,test,qtm\")")
                .arg(text, why)
                .toStdString());
    };
    if (parts.size() != 4)
        throw bad(QStringLiteral("four values separated by commas are needed"));
    LogRow row;
    row.dateReplication =
        QDateTime::fromString(parts[0].trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!row.dateReplication.isValid())
        throw bad(QStringLiteral("\"%1\" is not a date with time of day").arg(parts[0].trimmed()));
    // Pointers to the three fields let one loop parse them in order, from parts 1 to 3.
    std::int64_t* marks[] = {&row.candIdEnd, &row.testIdEnd, &row.qtmIdEnd};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        *marks[i] = parts[i + 1].trimmed().toLongLong(&ok);
        if (!ok)
            throw bad(QStringLiteral("\"%1\" is not a whole number").arg(parts[i + 1].trimmed()));
    }
    return row;
}

} // namespace SiteMaker
