/*
 * Tests the engine's DBEngine, Database, Recordset and Transaction against SQLite files, with each
 * result checked through a separate raw connection from the Sql helpers. Each test builds its
 * files in one temporary directory with makeFile, makeTests or makeSource, opens them through
 * engine.Workspaces(0).OpenDatabase, and then compares stored values, set contents or the number
 * and description of the AppError thrown. The rows of a set from OpenRowsAbove are read back by
 * appending the set to a scratch table in members. initTestCase must run first: it turns off URI
 * file names in SQLite for the whole run and sets the engine's lock wait to 200.
 */
#include "Sql.h"

#include "engine/DaoEngine.h"
#include "runtime/AppError.h"
#include "runtime/ErrNo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Runs f and returns the AppError it throws. When f throws nothing, the result is an AppError
// numbered 0, so a test comparing Number() with an expected code fails instead of passing.
// Exceptions of any other type are not caught.
AppError errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e;
    }
    return AppError(0, QStringLiteral("no error"));
}

// Wraps a UTC date and time in a QVariant. valuesAreStoredAsGiven expects it stored as text:
// dt(2021, 3, 4, 5, 6, 7) reads back as '2021-03-04 05:06:07', and dt(2000, 2, 29) as '2000-02-29
// 00:00:00'.
QVariant dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

// Every file a test makes lives in m_dir, and names are reused from test to test, so each maker
// removes the old file first.
class TestDaoEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A new file made by sql.
    QString makeFile(const QString& name, const QString& sql)
    {
        const QString file = path(name);
        // Removes a file left by an earlier test, so that Create starts from an empty database.
        QFile::remove(file);
        // The connection is a temporary and is destroyed at the end of this statement, before any
        // engine opens the file.
        Sql::Connection(file, Sql::Connection::Create).exec(sql);
        return file;
    }

    // tblTest(test_id, ss_no, date_exam, score) with ids 1..count.
    QString makeTests(const QString& name, int count, const QString& journal = "DELETE")
    {
        const QString file = path(name);
        QFile::remove(file);
        Sql::Connection raw(file, Sql::Connection::Create);
        // The journal mode is set before any table exists. compactDatabase and
        // journalModeIsLeftAlone read it back from the file later.
        raw.exec("PRAGMA journal_mode=" + journal);
        raw.exec("CREATE TABLE tblTest (test_id INTEGER PRIMARY KEY, ss_no TEXT, "
                 "date_exam DATETIME, score INTEGER, extra BLOB);"
                 "CREATE TABLE tblOther (x)");
        // All the inserts go into one transaction, which the COMMIT at the end closes. That keeps
        // a 2000-row file quick to build.
        raw.exec("BEGIN");
        // The day is i % 28 + 1 with two digits, so i = 1 gives '2020-01-02', i = 27 gives
        // '2020-01-28' and i = 28 wraps to '2020-01-01'. Score is i * 10, so ids 1..10 sum to 550,
        // which compactDatabase expects.
        for (int i = 1; i <= count; ++i)
            raw.exec(QString("INSERT INTO tblTest VALUES (%1, 'ss%1', '2020-01-%2 10:00:00', "
                             "%3, NULL)")
                         .arg(i)
                         .arg(i % 28 + 1, 2, 10, QChar('0'))
                         .arg(i * 10));
        // The single row in tblOther lets tests see that EmptyTable and CompactDatabase leave
        // other tables alone.
        raw.exec("INSERT INTO tblOther VALUES (1); COMMIT");
        return file;
    }

    // A column of the set's members whose rows are there, in the set's order,
    // as texts: the set appended to a scratch table and read back.
    QStringList members(Recordset& set, const QString& column)
    {
        // The scratch file is made again on every call, so each read starts from an empty table m.
        const QString file = makeFile("scratch.mdb", "CREATE TABLE m (v)");
        // Uses an engine of its own, apart from the one that opened the set.
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        // AsRead copies the column as the set reads it, so texts, numbers and blobs reach v
        // unchanged before toString turns them into texts.
        db->OpenTable("m")->AppendFrom(set, {{"v", ColumnCopy::AsRead, column, {}}});
        db->Close();
        QStringList values;
        // ORDER BY rowid gives the order in which the rows were appended, which is the set's
        // order.
        for (const QVariantList& row : Sql::Connection(file).rows("SELECT v FROM m ORDER BY rowid"))
            values << row.value(0).toString();
        return values;
    }

    // Source src(id, t TEXT, u untyped) with ids 1..4 and 6; target dst(t, u, k, extra).
    // The source's name needs escaping in a URI.
    QString makeSource(const QString& journal)
    {
        // The name holds '#', '%41' and '?', which a URI would take as a fragment, an escaped
        // character and a query. AppendFrom must still reach this exact file.
        const QString file = path("src #1 %41?.mdb");
        QFile::remove(file);
        Sql::Connection raw(file, Sql::Connection::Create);
        raw.exec("PRAGMA journal_mode=" + journal);
        // The source has no id 5. With mark 1, the members are ids 2, 3, 4 and 6, so appends give
        // 4 rows and the last key is 6. Ids 2 and 6 have a Null t, id 3 has an empty t and a real
        // u, and id 4 has a blob u.
        raw.exec("CREATE TABLE src (id INTEGER PRIMARY KEY, t TEXT, u);"
                 "INSERT INTO src VALUES (1, 'one', 1), (2, NULL, NULL), (3, '', 3.5),"
                 " (4, 'four', x'00'), (6, NULL, 6)");
        return file;
    }
    // No ColumnCopy fills dst.extra, so it must stay Null on every appended row.
    QString makeTarget() { return makeFile("dst.mdb", "CREATE TABLE dst (t TEXT, u, k, extra)"); }
    // t and u are copied with the kind given, and k gets the constant text '04050'. The checks
    // expect typeof(k) to be text, with its leading zero kept.
    static QList<ColumnCopy> copyColumns(ColumnCopy::Kind kind)
    {
        return {{"t", kind, "t", {}},
                {"u", kind, "u", {}},
                {"k", ColumnCopy::Constant, {}, QStringLiteral("04050")}};
    }

    // The schema name of the one file db has open ("main"), or how many it has
    // open when it has others attached.
    static QString attachedFiles(Database& db)
    {
        const int files = db.OpenRowsAbove("pragma_database_list", "seq")->RecordCount();
        if (files != 1)
            return QStringLiteral("%1 files").arg(files);
        // With a single file, the newest row is its only row. Tests expect 'main' there, so a
        // source that AppendFrom attached and left attached would show up as '2 files'.
        return db.NewestRow("pragma_database_list", "seq", {"name"}).value(0).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As on an SQLite built without URI file names by default: the
        // engine has to ask for them itself where it uses them.
        QCOMPARE(Sql::RestartWithoutUriFileNames(), Sql::Ok);
        // Every file path comes from m_dir, so a temporary directory that failed to open would
        // break each test.
        QVERIFY(m_dir.isValid());
        // A short lock wait, so that the locked-file tests fail quickly instead of waiting long
        // for the other connection.
        Dao::SetLockWait(200);
    }

    void openMissingFileFailsWithoutCreatingOne()
    {
        DBEngine engine;
        const QString file = path("dbLocal.mdb");
        // The file was never made, so the open must fail with DbCannotOpen, and the description
        // must name the path.
        const AppError e = errorOf([&] { engine.Workspaces(0).OpenDatabase(file); });
        QCOMPARE(e.Number(), ErrNo::DbCannotOpen);
        QVERIFY(e.Description().contains(file));
        // Plain SQLite opening with its create flag would have made an empty file here. The engine
        // leaves no file behind.
        QVERIFY(!QFile::exists(file));
    }

    void openForeignFileIsUnrecognized_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("random") << QByteArray(4096, '\x5a');
        // 4096 zero bytes with a 19-byte header of another format at the start.
        QByteArray jet(4096, '\0');
        jet.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
        QTest::newRow("jet") << jet;
        // SQLite takes a zero-length file for a valid empty database. The engine must still report
        // it as unrecognized.
        QTest::newRow("empty") << QByteArray();
    }
    void openForeignFileIsUnrecognized()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path("foreign.mdb");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        DBEngine engine;
        const AppError e = errorOf([&] { engine.Workspaces(0).OpenDatabase(file); });
        QCOMPARE(e.Number(), ErrNo::DbNotADatabase);
        QCOMPARE(e.Description(), "Unrecognized database format '" + file + "'.");
        // The failed open wrote nothing: the file keeps its size.
        QCOMPARE(QFileInfo(file).size(), qint64(bytes.size()));
        // Compacting the same file is refused too (3343), and no output file is made.
        QVERIFY(errorOf([&] { engine.CompactDatabase(file, path("foreign.out")); }).Number() ==
                3343);
        QVERIFY(!QFile::exists(path("foreign.out")));
    }

    void lockedFileFailsAfterWaiting()
    {
        const QString file = makeTests("locked.mdb", 3);
        DBEngine engine;
        {
            Sql::Connection other(file);
            // The other connection's exclusive lock forbids any reader, so the open itself fails
            // with DbLocked after the lock wait.
            other.exec("BEGIN EXCLUSIVE");
            const AppError e = errorOf([&] { engine.Workspaces(0).OpenDatabase(file); });
            QCOMPARE(e.Number(), ErrNo::DbLocked);
            QVERIFY(e.Description().contains(file));
        }
        auto db = engine.Workspaces(0).OpenDatabase(file);
        Sql::Connection other(file);
        // An immediate transaction still lets others read but not write. The open already
        // succeeded, so only the write in EmptyTable fails with DbLocked.
        other.exec("BEGIN IMMEDIATE");
        QCOMPARE(errorOf([&] { db->EmptyTable("tblTest"); }).Number(), ErrNo::DbLocked);
        // Once the other connection rolls back, the same EmptyTable succeeds, and the other
        // connection sees the table empty.
        other.exec("ROLLBACK");
        db->EmptyTable("tblTest");
        QCOMPARE(other.text("SELECT count(*) FROM tblTest"), "0");
    }

    void missingTableOrColumnNamesIt()
    {
        const QString file = makeTests("names.mdb", 2);
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);

        AppError e = errorOf([&] { db->OpenRowsAbove("tblQtmTest", "test_id", 7); });
        QCOMPARE(e.Number(), ErrNo::DbNoSuchTable);
        QCOMPARE(e.Description(), "The database engine cannot find the input table or query "
                                  "'tblQtmTest'. Make sure it exists and that its name is "
                                  "spelled correctly.");
        QCOMPARE(errorOf([&] { db->EmptyTable("tblNone"); }).Number(), ErrNo::DbNoSuchTable);
        // A missing column gets its own number, 3265, apart from DbNoSuchTable.
        QCOMPARE(errorOf([&] { db->OpenRowsAbove("tblTest", "tst_id", 5); }).Number(), 3265);

        QCOMPARE(errorOf([&] { db->NewestRow("tblNone", "test_id", {}); }).Number(),
                 ErrNo::DbNoSuchTable);
        QCOMPARE(errorOf([&] { db->NewestRow("tblTest", "tst_id", {}); }).Number(), 3265);
        // score exists and email does not, and the description names only the column that is
        // missing.
        e = errorOf([&] { db->NewestRow("tblTest", "test_id", {"score", "email"}); });
        QCOMPARE(e.Number(), ErrNo::DbItemNotFound);
        QCOMPARE(e.Description(), "Item 'email' not found in this collection.");

        auto rs = db->OpenTable("tblTest");
        rs->AddNew();
        e = errorOf([&] { rs->Collect("email", "a"); });
        QCOMPARE(e.Number(), ErrNo::DbItemNotFound);
        QCOMPARE(e.Description(), "Item 'email' not found in this collection.");
        // 'SCORE' matches the column score.
        rs->Collect("SCORE", 77); // names are not case sensitive
        rs->Update();
        // makeTests gave ids 1 and 2, so the new row is the only one above 2. Its score must be 77
        // alone.
        QCOMPARE(Sql::Connection(file).text("SELECT group_concat(score) FROM tblTest WHERE "
                                            "test_id > 2"),
                 "77");
        // Table, id column and column list all in other cases, with the score coming back as a
        // qint64.
        QCOMPARE(db->NewestRow("TBLTEST", "TEST_ID", {"Score"}), QVariantList{qint64(77)});
    }

    void valuesAreStoredAsGiven()
    {
        const QString file =
            makeFile("values.mdb", "CREATE TABLE t (id INTEGER PRIMARY KEY, s VARCHAR(50), n LONG, "
                                   "r DOUBLE, d DATETIME, dd DATE, plain TEXT, b BLOB, untyped, "
                                   "other TEXT DEFAULT 'dflt')");
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        auto rs = db->OpenTable("t");
        struct Row
        {
            QVariant s, n, r, d, dd, plain, b, untyped;
        };
        // Row 1 has n = 1 << 40 = 1099511627776, too big for 32 bits. Row 2 has empty texts that
        // must stay texts and not become Null. Row 3 has an empty QByteArray that must stay a
        // zero-length blob, and a real 3.0 in the untyped column that must stay real.
        const QList<Row> rows = {
            {QString("Zoë 日本"), qint64(1) << 40, 2.5, dt(2021, 3, 4, 5, 6, 7), QVariant(),
             "2021-03-04 05:06:07", QByteArray("\0\1\2", 3), qint64(-7)},
            {QString(""), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QString("")},
            {QVariant(), qint64(0), -0.125, dt(1999, 12, 31, 23, 59, 59), dt(2000, 2, 29),
             "not a date", QByteArray(), 3.0},
        };
        for (const Row& row : rows) {
            rs->AddNew();
            rs->Collect("s", row.s);
            rs->Collect("n", row.n);
            rs->Collect("r", row.r);
            rs->Collect("d", row.d);
            rs->Collect("dd", row.dd);
            rs->Collect("plain", row.plain);
            // b is a BLOB column, and the QByteArray of three bytes is stored as a blob.
            rs->Collect("b", row.b);
            rs->Collect("untyped", row.untyped);
            rs->Update();
        }

        Sql::Connection raw(file);
        QCOMPARE(raw.text("SELECT d FROM t WHERE id = 1"), "2021-03-04 05:06:07");
        QCOMPARE(raw.text("SELECT typeof(s) || length(s) FROM t WHERE id = 2"), "text0");
        QCOMPARE(raw.text("SELECT typeof(s) FROM t WHERE id = 3"), "null");
        // other was never assigned, so its DEFAULT applies.
        QCOMPARE(raw.text("SELECT other FROM t WHERE id = 1"), "dflt"); // not assigned

        // Every value is stored as what it is: quote() tells integers, reals,
        // texts, blobs and Null apart.
        QCOMPARE(Sql::Rows(file, "SELECT quote(s), quote(n), quote(r), quote(d), quote(dd), "
                                 "quote(plain), quote(b), quote(untyped) FROM t ORDER BY id"),
                 QStringList({"'Zoë 日本'|1099511627776|2.5|'2021-03-04 05:06:07'|NULL|"
                              "'2021-03-04 05:06:07'|X'000102'|-7",
                              "''|NULL|NULL|NULL|NULL|NULL|NULL|''",
                              "NULL|0|-0.125|'1999-12-31 23:59:59'|'2000-02-29 00:00:00'|"
                              "'not a date'|X''|3.0"}));
    }

    void emptySetAndMembers()
    {
        const QString file = makeTests("positions.mdb", 6);
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        // Mark 6 is the greatest id, so the set has no members: Eof and Bof are both true, and
        // LastMemberKey is an invalid QVariant.
        auto none = db->OpenRowsAbove("tblTest", "test_id", 6);
        QVERIFY(none->Eof() && none->Bof());
        QCOMPARE(none->RecordCount(), 0);
        QVERIFY(!none->LastMemberKey().isValid());
        QVERIFY(members(*none, "test_id").isEmpty());

        // Mark 2 over ids 1..6 gives members 3, 4, 5 and 6, in ascending order.
        auto rs = db->OpenRowsAbove("tblTest", "test_id", 2);
        QVERIFY(!rs->Eof() && !rs->Bof());
        QCOMPARE(rs->RecordCount(), 4);
        QCOMPARE(rs->LastMemberKey(), QVariant(qint64(6)));
        QCOMPARE(members(*rs, "test_id"), (QStringList{"3", "4", "5", "6"}));
        QCOMPARE(members(*rs, "score"), (QStringList{"30", "40", "50", "60"}));
    }

    void membershipIsFixedAndNoLockIsHeld()
    {
        const QString file = makeTests("members.mdb", 5);
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        // Mark 1 over ids 1..5 fixes the members as 2..5.
        auto rs = db->OpenRowsAbove("tblTest", "test_id", 1);

        // Another program writes while the set is open and idle (it would get
        // SQLITE_BUSY at once if a read lock were held).
        Sql::Connection other(file);
        // Id 9 lies above the mark but arrives after the set was opened, so it must not join. Id 0
        // lies below the mark anyway.
        QCOMPARE(other.tryExec("INSERT INTO tblTest (test_id, score) VALUES (9, 90), (0, 0)"),
                 Sql::Ok);
        // Rows this program appends to the same table do not join either.
        auto writer = db->OpenTable("tblTest");
        // These ids come through the same Database that holds the set.
        for (const int id : {102, 103, 104, 105}) {
            writer->AddNew();
            writer->Collect("test_id", id);
            writer->Update();
        }
        QCOMPARE(rs->RecordCount(), 4);
        QCOMPARE(members(*rs, "ss_no"), (QStringList{"ss2", "ss3", "ss4", "ss5"}));
        QCOMPARE(members(*rs, "test_id"), (QStringList{"2", "3", "4", "5"}));
        // Removes the appended rows 102..105 again so that they do not count in the deletion
        // checks below.
        QCOMPARE(other.tryExec("DELETE FROM tblTest WHERE test_id >= 100"), Sql::Ok);

        // A member deleted by another program is passed over, and the last
        // member is the last one whose row is still there.
        QCOMPARE(other.tryExec("DELETE FROM tblTest WHERE test_id = 4"), Sql::Ok);
        QCOMPARE(members(*rs, "test_id"), (QStringList{"2", "3", "5"}));
        QCOMPARE(rs->LastMemberKey(), QVariant(qint64(5)));
        QCOMPARE(other.tryExec("DELETE FROM tblTest WHERE test_id = 5"), Sql::Ok);
        QCOMPARE(members(*rs, "test_id"), (QStringList{"2", "3"}));
        QCOMPARE(rs->LastMemberKey(), QVariant(qint64(3)));
        // RecordCount stays at the 4 members fixed at opening, even with two of their rows gone.
        // Only members() and LastMemberKey pass over the deleted rows.
        QCOMPARE(rs->RecordCount(), 4);
    }

    // A set ordered by its id column is that column's: its rows are the rows
    // whose id, as a number, was above the mark when the set was opened, in
    // ascending order of the ids; they are found again by their ids after the
    // site has rewritten the table.
    void idColumnDecidesMembership_data()
    {
        QTest::addColumn<QString>("schema"); // table t, with columns id and v
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("meanwhile"); // what the site does once the set is open
        QTest::addColumn<QString>("expected");  // v of the members, in set order
        const QString rows = "(1, 'a'), (2, 'b'), (9, 'c'), (13, 'd'), (4, 'e'), (20, 'f')";
        // VACUUM may renumber the rowids of a table without an INTEGER PRIMARY KEY, so members
        // must be found again by id, not by rowid.
        const QString vacuum = "DELETE FROM t WHERE v IN ('a', 'b'); VACUUM";
        QTest::newRow("no key, compacted meanwhile")
            << "CREATE TABLE t (id INTEGER, v TEXT)" << rows << vacuum << "e,c,d,f";
        // Text ordering would put '13' and '20' before '4' and '9'. The expected e,c,d,f requires
        // comparing them as numbers.
        QTest::newRow("text ids") << "CREATE TABLE t (id TEXT, v TEXT)" << rows << vacuum
                                  << "e,c,d,f";
        QTest::newRow("untyped ids, some stored as texts")
            << "CREATE TABLE t (id, v)"
            << "(1, 'a'), ('2', 'b'), (9, 'c'), ('13', 'd'), ('4', 'e'), (20.0, 'f')" << vacuum
            << "e,c,d,f";
        // Every row has the column _rowid_ = 7, so that name no longer reaches the real rowid.
        QTest::newRow("a column named _rowid_")
            << "CREATE TABLE t (_rowid_ INTEGER, id INTEGER, v TEXT)"
            << "(7, 1, 'a'), (7, 2, 'b'), (7, 9, 'c'), (7, 13, 'd'), (7, 4, 'e'), (7, 20, 'f')"
            << ""
            << "e,c,d,f";
        QTest::newRow("WITHOUT ROWID") << "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT) "
                                          "WITHOUT ROWID"
                                       << rows << ""
                                       << "e,c,d,f";
        // A view has no rowid at all. Its rows are inserted into base.
        QTest::newRow("view") << "CREATE TABLE base (id INTEGER, v TEXT); CREATE VIEW t AS "
                                 "SELECT id, v FROM base"
                              << rows << ""
                              << "e,c,d,f";
    }
    void idColumnDecidesMembership()
    {
        QFETCH(QString, schema);
        QFETCH(QString, rows);
        QFETCH(QString, meanwhile);
        QFETCH(QString, expected);
        const QString file = path("ids.mdb");
        QFile::remove(file);
        {
            Sql::Connection raw(file, Sql::Connection::Create);
            raw.exec(schema);
            const bool view = schema.contains("VIEW");
            // Only this schema needs the _rowid_ column filled, with the value 7 inside rows.
            if (schema.contains("_rowid_"))
                raw.exec("INSERT INTO t (_rowid_, id, v) VALUES " + rows);
            else
                raw.exec(QString("INSERT INTO %1 (id, v) VALUES ").arg(view ? "base" : "t") + rows);
            raw.exec("CREATE TABLE dst (v TEXT)");
        }
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        auto set = db->OpenRowsAbove("t", "id", 3);
        if (!meanwhile.isEmpty())
            Sql::Connection(file).exec(meanwhile);

        // Read with toLongLong, since the id may be stored as an integer, a text or the real 20.0
        // depending on the schema.
        QCOMPARE(set->LastMemberKey().toLongLong(), 20);
        QCOMPARE(set->RecordCount(), 4);
        QCOMPARE(members(*set, "v").join(','), expected);
        // The range is inclusive: no member key falls outside 0..20, while 20 is the first member
        // key outside 0..19.
        QVERIFY(!set->FirstKeyOutside(0, 20).isValid());
        QCOMPARE(set->FirstKeyOutside(0, 19).toLongLong(), 20);

        auto dst = db->OpenTable("dst");
        // The append returns how many rows went in, here one for each of the four members.
        QCOMPARE(dst->AppendFrom(*set, {{"v", ColumnCopy::AsRead, "v", {}}}), 4);
        QCOMPARE(Sql::Connection(file).text("SELECT group_concat(v) FROM dst"), expected);
    }

    // After an append, the set's last key is the last member whose row went
    // in: as many rows as members only prove that when the id is the whole
    // primary key. With a composite key, a row sharing a member's id can make
    // up for a deleted one.
    void lastKeyAfterAnAppend_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<qint64>("appended");
        QTest::addColumn<qint64>("lastKey");
        const QString plain = "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)";
        const QString composite = "CREATE TABLE t (id INTEGER, v TEXT, PRIMARY KEY (id, v))";
        QTest::newRow("id key, nothing changed") << plain << "" << qint64(4) << qint64(20);
        // With id 20 deleted, three rows go in and the last is 13.
        QTest::newRow("id key, newest deleted")
            << plain << "DELETE FROM t WHERE id = 20" << qint64(3) << qint64(13);
        // Members by id are 4, 9, 13 and 20. Once 20 is deleted and a second row with id 9 is
        // added, rows 4, 9, 9 and 13 make 4 appended rows, equal to the member count, yet the last
        // key is 13.
        QTest::newRow("composite key, newest deleted, an id repeated")
            << composite << "DELETE FROM t WHERE id = 20; INSERT INTO t VALUES (9, 'z')"
            << qint64(4) << qint64(13);
    }
    void lastKeyAfterAnAppend()
    {
        QFETCH(QString, schema);
        QFETCH(QString, meanwhile);
        QFETCH(qint64, appended);
        QFETCH(qint64, lastKey);
        const QString file = makeFile("last.mdb", schema + "; CREATE TABLE dst (v TEXT); "
                                                           "INSERT INTO t VALUES (1, 'a'), (4, "
                                                           "'b'), (9, 'c'), (13, 'd'), (20, 'e')");
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        auto set = db->OpenRowsAbove("t", "id", 3);
        if (!meanwhile.isEmpty())
            Sql::Connection(file).exec(meanwhile);
        QCOMPARE(db->OpenTable("dst")->AppendFrom(*set, {{"v", ColumnCopy::AsRead, "v", {}}}),
                 appended);
        QCOMPARE(set->LastMemberKey().toLongLong(), lastKey);
    }

    // Ids that are no whole numbers are members too, after the numbers, so
    // that whoever needs them as numbers can refuse them.
    void idsThatAreNoWholeNumbers()
    {
        const QString file =
            makeFile("odd.mdb", "CREATE TABLE t (id, v); INSERT INTO t VALUES (5, 'a'), ('abc', "
                                "'b'), (x'01', 'c'), (12.5, 'd'), (1, 'e'), (NULL, 'f'), "
                                "(3000000000, 'g')");
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        // Mark 2 excludes 1, and NULL is no member either. That leaves 5 and 3000000000, then
        // 'abc', x'01' and 12.5, so five members in the order a,g,b,c,d.
        auto set = db->OpenRowsAbove("t", "id", 2);
        QCOMPARE(set->RecordCount(), 5);
        QCOMPARE(members(*set, "v").join(','), "a,g,b,c,d");
        // 3000000000 is the first member above the 32-bit limit 2147483647, so a caller expecting
        // 32-bit ids can refuse it.
        QCOMPARE(set->FirstKeyOutside(0, 2147483647).toLongLong(), 3000000000);
        // Once every whole id lies inside the range, the first key outside it is 'abc', the first
        // member that is no whole number.
        QCOMPARE(set->FirstKeyOutside(0, 4000000000).toString(), "abc");
    }

    // The newest row is the one with the greatest id as a number, as the last
    // member of a set over the table would be; the order of the rows in the
    // file does not count.
    void newestRowHasTheGreatestId_data()
    {
        QTest::addColumn<QString>("schema"); // table t, with columns id and v
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("newest"); // its id and v, or empty
        QTest::newRow("integer ids, no key") << "CREATE TABLE t (id INTEGER, v TEXT)"
                                             << "(2, 'a'), (13, 'b'), (9, 'c')"
                                             << "13|b";
        // '13' beats '9' because the ids compare as numbers, not as texts.
        QTest::newRow("text ids") << "CREATE TABLE t (id TEXT, v TEXT)"
                                  << "('2', 'a'), ('13', 'b'), ('9', 'c')"
                                  << "13|b";
        QTest::newRow("untyped, a whole real") << "CREATE TABLE t (id, v)"
                                               << "(2, 'a'), (20.0, 'b'), ('13', 'c')"
                                               << "20|b";
        // 12.5 is no whole number, so it ranks after 13 and becomes the newest.
        QTest::newRow("an id that is no whole number comes last")
            << "CREATE TABLE t (id, v)"
            << "(2, 'a'), (12.5, 'b'), (13, 'c')"
            << "12.5|b";
        // No rows: NewestRow gives an empty list, so the expected text is empty.
        QTest::newRow("no rows") << "CREATE TABLE t (id INTEGER, v TEXT)"
                                 << ""
                                 << "";
    }
    void newestRowHasTheGreatestId()
    {
        QFETCH(QString, schema);
        QFETCH(QString, rows);
        QFETCH(QString, newest);
        const QString file =
            makeFile("newest.mdb",
                     rows.isEmpty() ? schema : schema + "; INSERT INTO t (id, v) VALUES " + rows);
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        QStringList got;
        for (const QVariant& value : db->NewestRow("t", "id", {"id", "v"}))
            got << value.toString();
        QCOMPARE(got.join('|'), newest);
        // Without a mark the set holds every row. An invalid LastMemberKey turns into an empty
        // text, matching got.value(0) when there are no rows.
        QCOMPARE(db->OpenRowsAbove("t", "id")->LastMemberKey().toString(), got.value(0));
    }

    void emptyTableDeletesOnlyItsRows()
    {
        const QString file = makeTests("delete.mdb", 4);
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        QVERIFY(db->HasRows("tblTest"));
        db->EmptyTable("tblTest");
        QVERIFY(!db->HasRows("tblTest"));
        Sql::Connection raw(file);
        QCOMPARE(raw.text("SELECT count(*) FROM tblTest"), "0");
        QCOMPARE(raw.text("SELECT count(*) FROM tblOther"), "1");
        // HasRows on a missing table fails like the other calls do.
        QCOMPARE(errorOf([&] { db->HasRows("tblNone"); }).Number(), ErrNo::DbNoSuchTable);
        // A transaction does not nest.
        Transaction outer(*db);
        // The outer transaction is still open, so a second one on the same database fails with
        // 3251.
        QCOMPARE(errorOf([&] { Transaction inner(*db); }).Number(), 3251);
    }

    void updateNeedsAddNewAndTransactionsGroupRows()
    {
        const QString file = makeTests("trans.mdb", 0);
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        auto rs = db->OpenTable("tblTest");
        // Update and Collect both need a pending AddNew, and Rollback needs an open transaction.
        // Each fails with its own number.
        QCOMPARE(errorOf([&] { rs->Update(); }).Number(), ErrNo::DbUpdateWithoutAddNew);
        QCOMPARE(errorOf([&] { rs->Collect("score", 1); }).Number(), ErrNo::DbUpdateWithoutAddNew);
        QCOMPARE(errorOf([&] { db->Rollback(); }).Number(), ErrNo::DbNoTransaction);

        auto add = [&](int score) {
            rs->AddNew();
            rs->Collect("score", score);
            rs->Update();
        };
        Sql::Connection other(file);
        {
            // It is never committed, so both rows are gone once it is destroyed, and the other
            // connection sees none.
            Transaction dropped(*db); // rolled back when it goes
            add(1);
            add(2);
        }
        QCOMPARE(other.text("SELECT count(*) FROM tblTest"), "0");
        {
            Transaction kept(*db);
            add(3);
            add(4);
            kept.Commit();
            // After Commit the transaction is finished, so committing again reports
            // DbNoTransaction.
            QCOMPARE(errorOf([&] { kept.Commit(); }).Number(), ErrNo::DbNoTransaction);
        }
        QCOMPARE(other.text("SELECT group_concat(score) FROM tblTest"), "3,4");
        add(5); // outside a transaction: stored at once
        // Rows 3 and 4 were committed, and row 5 needs no transaction, so the other connection
        // counts 3.
        QCOMPARE(other.text("SELECT count(*) FROM tblTest"), "3");
    }

    void compactDatabase_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("rollback journal") << "DELETE";
        QTest::newRow("wal") << "WAL";
    }
    void compactDatabase()
    {
        QFETCH(QString, journal);
        // 2000 rows cut to 10 leave free pages behind, so the compacted copy must come out
        // smaller.
        const QString source = makeTests("compact.mdb", 2000, journal);
        {
            Sql::Connection raw(source);
            raw.exec("DELETE FROM tblTest WHERE test_id > 10");
        }
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray sourceBytes = f.readAll();
        f.close();

        const QString destination = path("compacted.mdb");
        QFile::remove(destination);
        DBEngine engine;
        engine.CompactDatabase(source, destination);

        QFile again(source);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // Compacting leaves the source's bytes exactly as they were.
        QVERIFY(again.readAll() == sourceBytes);
        QVERIFY(QFileInfo(destination).size() < sourceBytes.size());
        struct stat st;
        QCOMPARE(stat(QFile::encodeName(destination).constData(), &st), 0);
        // The new file is readable and writable by its owner only.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        {
            Sql::Connection raw(destination);
            // The copy uses the rollback journal even when the source is in WAL mode, and the
            // source keeps its own mode.
            QCOMPARE(raw.text("PRAGMA journal_mode"), "delete");
            // Ids 1..10 remain, with scores 10 to 100, which sum to 550.
            QCOMPARE(raw.text("SELECT count(*) || '/' || sum(score) FROM tblTest"), "10/550");
            QCOMPARE(raw.text("SELECT count(*) FROM tblOther"), "1");
        }
        Sql::Connection raw(source);
        QCOMPARE(raw.text("PRAGMA journal_mode"), journal.toLower());

        const qint64 size = QFileInfo(destination).size();
        // An existing destination is not overwritten: the call fails with DbAlreadyExists, and the
        // size stays the same.
        QCOMPARE(errorOf([&] { engine.CompactDatabase(source, destination); }).Number(),
                 ErrNo::DbAlreadyExists);
        QCOMPARE(QFileInfo(destination).size(), size);
        // A missing source fails with 3024.
        QCOMPARE(errorOf([&] { engine.CompactDatabase(path("none.mdb"), path("x.mdb")); }).Number(),
                 3024);
    }

    void closeReleasesTheFile()
    {
        const QString file = makeTests("close.mdb", 3);
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        auto rs = db->OpenRowsAbove("tblTest", "test_id");
        Transaction open(*db);
        rs->AddNew();
        rs->Collect("score", 1);
        rs->Update();
        // A transaction is still open with one uncommitted row when the database is closed.
        db->Close();
        QVERIFY(!db->IsOpen());
        // The name is still there after Close, while every call on the database or its sets fails
        // with DbObjectClosed.
        QCOMPARE(db->Name(), file);
        QCOMPARE(errorOf([&] { rs->RecordCount(); }).Number(), ErrNo::DbObjectClosed);
        QCOMPARE(errorOf([&] { rs->LastMemberKey(); }).Number(), ErrNo::DbObjectClosed);
        QCOMPARE(errorOf([&] { rs->AddNew(); }).Number(), ErrNo::DbObjectClosed);
        QCOMPARE(errorOf([&] { rs->Eof(); }).Number(), ErrNo::DbObjectClosed);
        QCOMPARE(errorOf([&] { db->NewestRow("tblTest", "test_id", {}); }).Number(),
                 ErrNo::DbObjectClosed);
        QCOMPARE(errorOf([&] { db->EmptyTable("tblTest"); }).Number(), ErrNo::DbObjectClosed);
        QCOMPARE(errorOf([&] { db->OpenTable("tblTest"); }).Number(), ErrNo::DbObjectClosed);

        Sql::Connection other(file);
        // The other connection can take an exclusive lock, so Close let go of the file, and the
        // uncommitted row was dropped.
        QCOMPARE(other.tryExec("BEGIN EXCLUSIVE; COMMIT"), Sql::Ok);
        QCOMPARE(other.text("SELECT count(*) FROM tblTest"), "3"); // rolled back
    }

    void journalModeIsLeftAlone_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("delete") << "delete";
        QTest::newRow("wal") << "wal";
    }
    void journalModeIsLeftAlone()
    {
        QFETCH(QString, journal);
        const QString file = makeTests("journal.mdb", 3, journal);
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(file);
        auto rs = db->OpenRowsAbove("tblTest", "test_id");
        rs->AddNew();
        // Writes a date column as well, so that every write path runs in both journal modes.
        rs->Collect("date_exam", QDateTime::currentDateTime());
        rs->Update();
        // Deletes in a second table, again under the file's own journal mode.
        db->EmptyTable("tblOther");
        // A commit must survive a power cut: the connection flushes the
        // directory too once the journal is gone (synchronous EXTRA, 3). A
        // test can only read the setting back, and see that the file keeps
        // its journal mode.
        QCOMPARE(db->NewestRow("pragma_synchronous", "synchronous", {"synchronous"}),
                 QVariantList{qint64(3)});
        db->Close();
        Sql::Connection raw(file);
        // The file keeps the journal mode it was made with, and holds the three old rows plus the
        // one added.
        QCOMPARE(raw.text("PRAGMA journal_mode"), journal);
        QCOMPARE(raw.text("SELECT count(*) FROM tblTest"), "4");
    }

    void namesWithUriCharactersAreFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("relative");
        QTest::newRow("hash and question mark") << "site #2?mode=ro.mdb" << false;
        QTest::newRow("percent") << "a%20b.mdb" << false;
        // A relative name starting with 'file:' would be read as a URI if URI names were on.
        QTest::newRow("relative, beginning with file:") << "file:local.mdb" << true;
    }
    void namesWithUriCharactersAreFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, relative);
        const QString file = makeTests(name, 2);
        const QString previous = QDir::currentPath();
        // The relative name resolves against the temporary directory only while it is the current
        // one.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        DBEngine engine;
        auto db = engine.Workspaces(0).OpenDatabase(relative ? name : file);
        // The current directory is restored right after the open, so later tests and the checks
        // below use absolute paths again.
        QVERIFY(QDir::setCurrent(previous));
        db->EmptyTable("tblTest");
        db->Close();
        // The raw connection opens the file by its full path. An empty tblTest there shows that
        // the name reached this file, not some other one.
        QCOMPARE(Sql::Connection(file).text("SELECT count(*) FROM tblTest"), "0");
    }

    void appendFromCopiesTheMembersInOrder_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("rows"); // t:typeof(u):k for every row of dst
        // The members are ids 2, 3, 4 and 6, in that order: 2 has t Null and u Null, 3 has t empty
        // and u real, 4 has t 'four' and u a blob, and 6 has t Null and u an integer. k is '04050'
        // on every row.
        const QString rows = "NULL:null:04050|:real:04050|four:blob:04050|NULL:integer:04050";
        QTest::newRow("rollback journal") << "delete" << rows;
        QTest::newRow("wal") << "wal" << rows;
    }
    void appendFromCopiesTheMembersInOrder()
    {
        QFETCH(QString, journal);
        QFETCH(QString, rows);
        const QString source = makeSource(journal);
        const QString target = makeTarget();
        DBEngine engine;
        auto local = engine.Workspaces(0).OpenDatabase(source);
        auto package = engine.Workspaces(0).OpenDatabase(target);
        auto from = local->OpenRowsAbove("src", "id", 1);
        auto to = package->OpenTable("dst");

        // Rows another program adds after the set was opened are not members.
        Sql::Connection other(source);
        // Ids 5 and 9 lie above the mark, but they arrive after the set was opened, so the append
        // still gives 4 rows.
        other.exec("INSERT INTO src VALUES (5, 'five', 5), (9, 'nine', 9), (0, 'zero', 0)");

        QList<qint64> progress;
        // onRow gets a running count of the rows appended. The checks want it in ascending order,
        // ending at 4.
        const qint64 appended = to->AppendFrom(*from, copyColumns(ColumnCopy::AsRead),
                                               [&](qint64 n) { progress << n; });
        QCOMPARE(appended, 4);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 4);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        Sql::Connection check(target);
        QCOMPARE(check.text("SELECT group_concat(ifnull(t, 'NULL') || ':' || typeof(u) || ':' || "
                            "k, '|') FROM dst"),
                 rows);
        QCOMPARE(check.text("SELECT count(*) FROM dst WHERE typeof(k) = 'text' AND extra IS NULL"),
                 "4");

        // Null as empty: only a Null changes, into a zero-length text.
        package->EmptyTable("dst");
        // Row 2's Null u and the Null t of rows 2 and 6 become ''. Row 3's '' stays as it is, and
        // so do the real, integer and blob values.
        QCOMPARE(to->AppendFrom(*from, copyColumns(ColumnCopy::NullAsEmpty), {}), 4);
        QCOMPARE(check.text("SELECT group_concat(t || ':' || typeof(t) || ':' || typeof(u), '|') "
                            "FROM (SELECT * FROM dst ORDER BY t, typeof(u))"),
                 ":text:integer|:text:real|:text:text|four:text:blob");

        // The set keeps its members, and the files are free again: nothing
        // attached, no lock held.
        QCOMPARE(from->RecordCount(), 4);
        QCOMPARE(from->LastMemberKey(), QVariant(qint64(6)));
        // The append attached the source to the package's connection only for its own run. Only
        // main remains, and the exclusive locks below show that neither file is still held.
        QCOMPARE(attachedFiles(*package), "main");
        QCOMPARE(other.tryExec("BEGIN EXCLUSIVE; DELETE FROM src WHERE id = 0; COMMIT"), Sql::Ok);
        QCOMPARE(check.tryExec("BEGIN EXCLUSIVE; COMMIT"), Sql::Ok);
    }

    void appendFromNamesAMissingColumnOrTable()
    {
        const QString source = makeSource("delete");
        const QString target = makeTarget();
        DBEngine engine;
        auto package = engine.Workspaces(0).OpenDatabase(target);
        auto from = engine.Workspaces(0).OpenDatabase(source)->OpenRowsAbove("src", "id");
        auto to = package->OpenTable("dst");

        AppError e = errorOf([&] {
            // The target column email does not exist in dst, and the error names it.
            to->AppendFrom(*from, {{"email", ColumnCopy::AsRead, "t", {}}});
        });
        QCOMPARE(e.Number(), ErrNo::DbItemNotFound);
        QCOMPARE(e.Description(), "Item 'email' not found in this collection.");
        // A double-quoted name that names no column is not taken for a text.
        e = errorOf([&] { to->AppendFrom(*from, {{"t", ColumnCopy::NullAsEmpty, "email", {}}}); });
        QCOMPARE(e.Number(), ErrNo::DbItemNotFound);
        QVERIFY(e.Description().contains("'email'"));

        // A failure while the rows go (here in onRow) stops the statement and
        // comes out as it was raised, with no row appended.
        e = errorOf([&] {
            // The AppError thrown by the callback comes out unchanged, with its number 3999.
            to->AppendFrom(*from, copyColumns(ColumnCopy::AsRead),
                           [](qint64) { throw AppError(3999, "stopped"); });
        });
        QCOMPARE(e.Number(), 3999);
        // The failure undid the whole statement, so not even the rows before the throw remain.
        QCOMPARE(Sql::Connection(target).text("SELECT count(*) FROM dst"), "0");
        // The source is detached on failure as well.
        QCOMPARE(attachedFiles(*package), "main");

        // The table is dropped after the set was opened, so the append reports that src is
        // missing.
        Sql::Connection(source).exec("DROP TABLE src");
        e = errorOf([&] { to->AppendFrom(*from, copyColumns(ColumnCopy::AsRead)); });
        QCOMPARE(e.Number(), ErrNo::DbNoSuchTable);
        QVERIFY(e.Description().contains("'src'"));
    }

    void appendFromJoinsTheOpenTransaction()
    {
        const QString source = makeSource("delete");
        const QString target = makeTarget();
        DBEngine engine;
        auto package = engine.Workspaces(0).OpenDatabase(target);
        auto from = engine.Workspaces(0).OpenDatabase(source)->OpenRowsAbove("src", "id");
        auto to = package->OpenTable("dst");
        Sql::Connection other(target);

        {
            Transaction kept(*package);
            // Without a mark, every source row is a member: ids 1, 2, 3, 4 and 6, so five rows go
            // in.
            QCOMPARE(to->AppendFrom(*from, copyColumns(ColumnCopy::AsRead)), 5);
            // The rows are inside the uncommitted transaction, so the other connection sees none
            // until Commit.
            QCOMPARE(other.text("SELECT count(*) FROM dst"), "0");
            kept.Commit();
        }
        QCOMPARE(other.text("SELECT count(*) FROM dst"), "5");
        QCOMPARE(attachedFiles(*package), "main");

        {
            Transaction dropped(*package);
            // The append joins this transaction, so Rollback removes its five rows.
            to->AppendFrom(*from, copyColumns(ColumnCopy::AsRead));
            package->Rollback();
        }
        QCOMPARE(other.text("SELECT count(*) FROM dst"), "5");
        QCOMPARE(attachedFiles(*package), "main");

        // A table appended to itself: each member once, on the same file.
        auto self = package->OpenRowsAbove("dst", "k");
        QCOMPARE(to->AppendFrom(*self, {{"t", ColumnCopy::AsRead, "t", {}}}), 5);
        QCOMPARE(other.text("SELECT count(*) FROM dst"), "10");
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDaoEngine)
#include "tst_daoengine.moc"
