/*
 * Tests SiteMaker, which builds a site directory holding a local SQLite database and a package
 * template database. It fills the local database with seeded random candidates and tests and can
 * add rows to it later. The helpers read results back through a read-only Sql::Connection. Query
 * returns all rows, Column the first value of each row, Columns the names of a table's columns,
 * and Dump every value of the four local tables as one text, so that two sites can be compared.
 * Each test makes its sites inside a TestEnv directory.
 */
#include "Sql.h"
#include "TestSupport.h"

#include "sitemaker/SiteMaker.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <stdexcept>

namespace {

using Rows = QList<QVariantList>;

// All rows of a query; Null is an invalid QVariant, other values are text or
// whole numbers as SQLite stores them.
Rows Query(const QString& path, const QString& sql)
{
    return Sql::Connection(path, Sql::Connection::ReadOnly).rows(sql);
}

QVariantList Column(const QString& path, const QString& sql)
{
    QVariantList values;
    for (const QVariantList& row : Query(path, sql))
        values << row.first();
    return values;
}

QStringList Texts(const QVariantList& values)
{
    QStringList texts;
    for (const QVariant& v : values)
        texts << v.toString();
    return texts;
}

QStringList Columns(const QString& path, const QString& table)
{
    return Texts(
        Column(path, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)));
}

// Both ends are included, and a first value greater than the last gives an empty list.
QVariantList Sequence(qint64 first, qint64 last)
{
    QVariantList ids;
    for (qint64 id = first; id <= last; ++id)
        ids << QVariant(id);
    return ids;
}

// Everything the made tables hold, for comparing two sites.
QString Dump(const QString& localPath)
{
    // A Null becomes <null> so it differs from empty text, and every value ends with | so
    // neighbouring values cannot run together. The rows come without ORDER BY, in the order SQLite
    // returns them.
    QString dump;
    for (const char* table : {"tblCandidate", "tblTest", "tblQtmTest", "tblTransactionLog"})
        for (const QVariantList& row :
             Query(localPath, QStringLiteral("SELECT * FROM %1").arg(table)))
            for (const QVariant& v : row)
                dump += (v.isValid() ? v.toString() : QStringLiteral("<null>")) + '|';
    return dump;
}

// These are the 24 candidate columns the wizard reads. The local table must have them right after
// its key, and the template table must have exactly these.
const QStringList CandidateData = {
    "ss_no", "first_name", "last_name", "birth_date", "sex",       "h_addr1", "h_city",  "h_st",
    "h_zip", "h_phone",    "o_phone",   "f_phone",    "race",      "o_name",  "o_addr1", "o_city",
    "o_st",  "o_zip",      "email",     "cur_pos",    "cur_years", "juris",   "ty_org",  "stat"};

QString Local(const QString& site)
{
    return site + QStringLiteral("/dbLocal.mdb");
}
QString Template(const QString& site)
{
    return site + QStringLiteral("/package/dbDistribute.mdb");
}

// The seed is 1 unless given. The site is made under the test environment, and its path is
// returned for Local and Template.
QString MakeSite(const TestEnv& env, const QString& name, int candidates, int tests, int qtmTests,
                 std::uint32_t seed = 1)
{
    SiteMaker::Options options;
    options.directory = env.path(name);
    options.candidates = candidates;
    options.tests = tests;
    options.qtmTests = qtmTests;
    options.seed = seed;
    SiteMaker::MakeSite(options);
    return options.directory;
}

} // namespace

class TestSiteMaker : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void schema();
    void rows();
    void sameSeedSameRows();
    void logRowsInOrder();
    void addContinuesIds();
    void refusesToOverwrite();
    void parseLogRow_data();
    void parseLogRow();
};

void TestSiteMaker::layout()
{
    TestEnv env;
    // The nested name shows that MakeSite creates missing parent directories.
    const QString site = MakeSite(env, "a/b/site", 3, 4, 2);
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Nothing else may sit next to the databases, hidden files included, so no journal or other
    // leftover files may remain.
    QCOMPARE(QDir(site).entryList(all), QStringList({"dbLocal.mdb", "package"}));
    QCOMPARE(QDir(site + "/package").entryList(all), QStringList({"dbDistribute.mdb"}));
    // Both databases must use the rollback journal in delete mode rather than WAL.
    for (const QString& path : {Local(site), Template(site)})
        QCOMPARE(Column(path, "PRAGMA journal_mode").value(0).toString(), QString("delete"));
}

void TestSiteMaker::schema()
{
    TestEnv env;
    const QString site = MakeSite(env, "site", 1, 1, 1);
    const QString local = Local(site);
    const QString package = Template(site);
    const QString tables =
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name";
    QCOMPARE(Texts(Column(local, tables)),
             QStringList({"tblCandidate", "tblQtmTest", "tblTest", "tblTransactionLog"}));
    QCOMPARE(Texts(Column(package, tables)), QStringList({"tblCandidate", "tblInfo", "tblTest"}));

    // Local tables: the key, the columns the wizard reads, then columns of
    // the site's own that it never reads.
    const QStringList candidate = Columns(local, "tblCandidate");
    // candidate_id plus the 24 wizard columns make up the first 25 columns, and at least one more
    // must follow.
    QCOMPARE(candidate.mid(0, 25), QStringList{"candidate_id"} + CandidateData);
    QVERIFY(candidate.size() > 25);
    QCOMPARE(Columns(local, "tblTest").mid(0, 5),
             QStringList({"test_id", "ss_no", "date_exam", "total_answered", "score"}));
    QCOMPARE(Columns(local, "tblQtmTest"),
             QStringList({"test_id", "ss_no", "date_exam", "total_answered", "score", "Type"}));
    QCOMPARE(
        Columns(local, "tblTransactionLog").mid(0, 5),
        QStringList({"tr_id", "date_replication", "cand_id_end", "test_id_end", "qtm_id_end"}));
    // cid 0 is the first declared column, and pk 1 marks it as the primary key column.
    for (const char* table : {"tblCandidate", "tblTest", "tblQtmTest", "tblTransactionLog"})
        QCOMPARE(
            Column(
                local,
                QStringLiteral("SELECT pk FROM pragma_table_info('%1') WHERE cid = 0").arg(table)),
            QVariantList({qint64(1)}));
    // AUTOINCREMENT keeps tr_id values from being reused after rows are deleted.
    QVERIFY(Column(local, "SELECT sql FROM sqlite_master WHERE name = 'tblTransactionLog'")
                .value(0)
                .toString()
                .contains("AUTOINCREMENT"));
    // Joins each index with the columns it covers; exactly the three tables holding ss_no must
    // have an index on it.
    const QStringList indexed =
        Texts(Column(local, "SELECT m.tbl_name FROM sqlite_master m, pragma_index_info(m.name) i "
                            "WHERE m.type = 'index' AND i.name = 'ss_no' ORDER BY m.tbl_name"));
    QCOMPARE(indexed, QStringList({"tblCandidate", "tblQtmTest", "tblTest"}));

    // The template: no keys of the local tables, nothing required, so every
    // column takes a Null and a zero-length text; its own table keeps a row.
    QCOMPARE(Columns(package, "tblCandidate"), CandidateData);
    QCOMPARE(Columns(package, "tblTest"),
             QStringList({"ss_no", "date_exam", "total_answered", "score", "Type"}));
    // notnull is quoted because it is an SQL keyword. Both counts must be zero, so no template
    // column is required or a key.
    QCOMPARE(Column(package, "SELECT COUNT(*) FROM pragma_table_info('tblCandidate') WHERE "
                             "\"notnull\" OR pk UNION ALL SELECT COUNT(*) FROM "
                             "pragma_table_info('tblTest') WHERE \"notnull\" OR pk"),
             QVariantList({qint64(0), qint64(0)}));
    QCOMPARE(Column(package, "SELECT type FROM pragma_table_info('tblCandidate') WHERE name = "
                             "'birth_date'"),
             QVariantList({"DATETIME"}));
    // Both data tables start empty, while tblInfo holds at least one row; COUNT(*) > 0 comes back
    // as 1.
    QCOMPARE(Column(package, "SELECT COUNT(*) FROM tblCandidate UNION ALL SELECT COUNT(*) FROM "
                             "tblTest UNION ALL SELECT COUNT(*) > 0 FROM tblInfo"),
             QVariantList({qint64(0), qint64(0), qint64(1)}));
}

void TestSiteMaker::rows()
{
    TestEnv env;
    // Seed 7 makes this run repeatable, with 200 candidates, 300 tests and 100 QTM tests.
    const QString local = Local(MakeSite(env, "site", 200, 300, 100, 7));

    QCOMPARE(Column(local, "SELECT candidate_id FROM tblCandidate ORDER BY candidate_id"),
             Sequence(1, 200));
    QCOMPARE(Column(local, "SELECT test_id FROM tblTest ORDER BY test_id"), Sequence(1, 300));
    QCOMPARE(Column(local, "SELECT test_id FROM tblQtmTest ORDER BY test_id"), Sequence(1, 100));
    QCOMPARE(Column(local, "SELECT COUNT(*) FROM tblTransactionLog"), QVariantList({qint64(0)}));

    // Candidates: a unique number each, plausible texts, and Nulls on both
    // sides of o_phone / f_phone.
    const QRegularExpression ssNo("^\\d{3}-\\d{2}-\\d{4}$");
    const QRegularExpression date("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$");
    QSet<QString> ssNos;
    int nullsBefore = 0, nullsAfter = 0;
    for (const QVariantList& row :
         Query(local, "SELECT " + CandidateData.join(',') + " FROM tblCandidate")) {
        QVERIFY2(ssNo.match(row[0].toString()).hasMatch(), qPrintable(row[0].toString()));
        ssNos.insert(row[0].toString());
        QVERIFY(!row[1].toString().isEmpty() && !row[2].toString().isEmpty());
        // sex is Null, M or F, and birth_date, when present, uses the yyyy-MM-dd HH:mm:ss text
        // form.
        QVERIFY(!row[4].isValid() || row[4] == "M" || row[4] == "F");
        QVERIFY(!row[3].isValid() ||
                QDateTime::fromString(row[3].toString(), "yyyy-MM-dd HH:mm:ss").isValid());
        // i < 11 covers ss_no through o_phone, and the rest cover f_phone through stat.
        for (int i = 0; i < 24; ++i)
            if (!row[i].isValid())
                ++(i < 11 ? nullsBefore : nullsAfter);
    }
    QCOMPARE(ssNos.size(), 200);
    QVERIFY(nullsBefore > 0);
    QVERIFY(nullsAfter > 0);

    // Tests belong to candidates of the site.
    int nullScores = 0, nullTypes = 0;
    for (const QString& table : {QString("tblTest"), QString("tblQtmTest")}) {
        // tblTest has no Type column, so NULL is selected in its place to keep five values per
        // row; row[4] is only checked for tblQtmTest.
        const QString type = table == "tblTest" ? "NULL" : "Type";
        for (const QVariantList& row :
             Query(local, QStringLiteral("SELECT ss_no, date_exam, total_answered, score, %1 "
                                         "FROM %2")
                              .arg(type, table))) {
            QVERIFY(ssNos.contains(row[0].toString()));
            QVERIFY(date.match(row[1].toString()).hasMatch());
            QVERIFY(row[2].toLongLong() > 0);
            if (!row[3].isValid())
                ++nullScores;
            else
                QVERIFY(row[3].toLongLong() >= 0 && row[3].toLongLong() <= 100);
            if (table == "tblQtmTest" && !row[4].isValid())
                ++nullTypes;
            else if (table == "tblQtmTest")
                QVERIFY(QRegularExpression("^0\\d{4}$").match(row[4].toString()).hasMatch());
        }
    }
    QVERIFY(nullScores > 0);
    QVERIFY(nullTypes > 0);
}

void TestSiteMaker::sameSeedSameRows()
{
    TestEnv env;
    // The same seed and counts give identical contents in another directory, while seed 6 gives
    // different contents.
    const QString first = Dump(Local(MakeSite(env, "one", 30, 40, 20, 5)));
    QCOMPARE(Dump(Local(MakeSite(env, "two", 30, 40, 20, 5))), first);
    QVERIFY(Dump(Local(MakeSite(env, "three", 30, 40, 20, 6))) != first);
}

void TestSiteMaker::logRowsInOrder()
{
    TestEnv env;
    SiteMaker::Options options;
    options.directory = env.path("site");
    const QDateTime when(QDate(2001, 3, 9), QTime(14, 5, 30));
    // The -1 values are stored as given, and tr_id numbers the rows 1, 2 and 3 in list order;
    // dates are stored as yyyy-MM-dd HH:mm:ss text.
    options.logRows = {
        {when, 10, 20, 30}, {when.addDays(1), 5, -1, 7}, {when.addDays(2), -1, -1, -1}};
    SiteMaker::MakeSite(options);
    const QString local = Local(options.directory);
    QCOMPARE(Query(local, "SELECT tr_id, date_replication, cand_id_end, test_id_end, qtm_id_end "
                          "FROM tblTransactionLog ORDER BY tr_id"),
             Rows({{qint64(1), "2001-03-09 14:05:30", qint64(10), qint64(20), qint64(30)},
                   {qint64(2), "2001-03-10 14:05:30", qint64(5), qint64(-1), qint64(7)},
                   {qint64(3), "2001-03-11 14:05:30", qint64(-1), qint64(-1), qint64(-1)}}));

    // AddLogRow continues after the highest tr_id, so the fourth row gets 4.
    SiteMaker::AddLogRow(local, {when, 1, 2, 3});
    QCOMPARE(Query(local, "SELECT tr_id, cand_id_end FROM tblTransactionLog ORDER BY tr_id DESC "
                          "LIMIT 1"),
             Rows({{qint64(4), qint64(1)}}));
}

void TestSiteMaker::addContinuesIds()
{
    TestEnv env;
    const QString local = Local(MakeSite(env, "site", 3, 4, 2));
    // Each Add call returns the highest id after adding. So 3 candidates plus 2 give 5, adding 0
    // tests leaves 4, 4 tests plus 3 give 7, and 2 QTM tests plus 3 give 5.
    QCOMPARE(SiteMaker::AddCandidates(local, 2, 9), qint64(5));
    QCOMPARE(SiteMaker::AddTests(local, 0), qint64(4));
    QCOMPARE(SiteMaker::AddTests(local, 3, 9), qint64(7));
    QCOMPARE(SiteMaker::AddQtmTests(local, 3), qint64(5));
    QCOMPARE(Column(local, "SELECT candidate_id FROM tblCandidate ORDER BY candidate_id"),
             Sequence(1, 5));
    QCOMPARE(Column(local, "SELECT test_id FROM tblTest ORDER BY test_id"), Sequence(1, 7));
    QCOMPARE(Column(local, "SELECT test_id FROM tblQtmTest ORDER BY test_id"), Sequence(1, 5));
    QCOMPARE(Column(local, "SELECT COUNT(DISTINCT ss_no) FROM tblCandidate"),
             QVariantList({qint64(5)}));
    // Added tests use only ss_no values of existing candidates, and the added candidates get
    // numbers of their own.
    QCOMPARE(Column(local, "SELECT COUNT(*) FROM tblTest WHERE ss_no NOT IN (SELECT ss_no FROM "
                           "tblCandidate)"),
             QVariantList({qint64(0)}));

    // A bare local database starts at 1; tests without candidates still get
    // a number.
    const QString bare = env.path("bare.mdb");
    SiteMaker::CreateLocalDatabase(bare);
    // Without candidates, the QTM tests still get an ss_no in the ___-__-____ shape.
    QCOMPARE(SiteMaker::AddQtmTests(bare, 2), qint64(2));
    QCOMPARE(Column(bare, "SELECT COUNT(*) FROM tblQtmTest WHERE ss_no LIKE '___-__-____'"),
             QVariantList({qint64(2)}));
    QCOMPARE(SiteMaker::AddCandidates(bare, 1), qint64(1));
}

void TestSiteMaker::refusesToOverwrite()
{
    TestEnv env;
    const QString site = MakeSite(env, "site", 3, 3, 3);
    const QByteArray local = FileHash(Local(site));
    const QByteArray package = FileHash(Template(site));
    // A second MakeSite on the same directory and each Create call on an existing file all throw
    // std::runtime_error, and the file hashes show both files unchanged.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, MakeSite(env, "site", 1, 1, 1, 2));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, SiteMaker::CreateLocalDatabase(Local(site)));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, SiteMaker::CreateTemplateDatabase(Template(site)));
    QCOMPARE(FileHash(Local(site)), local);
    QCOMPARE(FileHash(Template(site)), package);

    // A template left without its local database is not replaced either.
    QVERIFY(QFile::remove(Local(site)));
    // The template alone is enough to refuse, and the refusal happens before any local database is
    // written.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, MakeSite(env, "site", 1, 1, 1));
    QCOMPARE(FileHash(Template(site)), package);
    QVERIFY(!QFile::exists(Local(site)));

    // Adding to a site that is not there makes nothing.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, SiteMaker::AddCandidates(env.path("none.mdb"), 1));
    QVERIFY(!QFile::exists(env.path("none.mdb")));
}

void TestSiteMaker::parseLogRow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QList<qint64>>("marks");
    // Valid text is a date with time followed by exactly three whole numbers, separated by commas.
    // Blanks around the fields and -1 are allowed, while a wrong count, a missing time, an
    // impossible date, a fraction or an empty field throws.
    QTest::newRow("plain") << "2001-03-09 14:05:30,57,40,12" << true << QList<qint64>{57, 40, 12};
    QTest::newRow("blanks and -1")
        << " 2001-03-09 14:05:30 , -1, -1 ,3" << true << QList<qint64>{-1, -1, 3};
    QTest::newRow("three values") << "2001-03-09 14:05:30,1,2" << false << QList<qint64>{};
    QTest::newRow("five values") << "2001-03-09 14:05:30,1,2,3,4" << false << QList<qint64>{};
    QTest::newRow("date only") << "2001-03-09,1,2,3" << false << QList<qint64>{};
    QTest::newRow("no such day") << "2001-02-30 10:00:00,1,2,3" << false << QList<qint64>{};
    QTest::newRow("fraction") << "2001-03-09 14:05:30,1.5,2,3" << false << QList<qint64>{};
    QTest::newRow("empty mark") << "2001-03-09 14:05:30,1,,3" << false << QList<qint64>{};
}

void TestSiteMaker::parseLogRow()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QList<qint64>, marks);
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, SiteMaker::ParseLogRow(text));
        return;
    }
    const SiteMaker::LogRow row = SiteMaker::ParseLogRow(text);
    // Every valid row uses the same date and time, so only the three marks differ between rows.
    QCOMPARE(row.dateReplication, QDateTime(QDate(2001, 3, 9), QTime(14, 5, 30)));
    QCOMPARE((QList<qint64>{row.candIdEnd, row.testIdEnd, row.qtmIdEnd}), marks);
}

QTEST_GUILESS_MAIN(TestSiteMaker)
#include "tst_sitemaker.moc"
