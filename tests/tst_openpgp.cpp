// Encryption to the office's public key, kept in a file, through GPGME.
#include "OfficeKeys.h"
#include "TestSupport.h"

#include "platform/OpenPgp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <sys/stat.h>

using OpenPgp::KeyProblem;

namespace {
// Every test reaches the key files and the office's own keyring through this reference.
OfficeKeyFiles& keys()
{
    return KeyFiles();
}
} // namespace

class TestOpenPgp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keyFiles_data();
    void keyFiles();
    void encryptsForTheOfficeAlone();
    void encryptionWritesNothingWhenItCannot();
    void noAgentIsLeftRunning();
    void cleanupTestCase();
};

void TestOpenPgp::initTestCase()
{
    // If the key files could not be prepared, the message given is the office keyring's last
    // error.
    QVERIFY2(keys().ok, qPrintable(keys().office.lastError()));
    // These are the fixture files for keyFiles rows: an empty file, and a file holding the office
    // key followed by the expired key.
    WriteTestFile(keys().path("empty.asc"), QByteArray());
    WriteTestFile(keys().path("two.asc"),
                  ReadTestFile(keys().path("office.asc")) + ReadTestFile(keys().path("old.asc")));
    // A directory and a named pipe carry .asc names. The rows expect both to be Unreadable rather
    // than Missing.
    QDir().mkpath(keys().path("directory.asc"));
    // mkfifo fails if the name already exists, so this relies on the key directory being new for
    // each run.
    QVERIFY(::mkfifo(QFile::encodeName(keys().path("pipe.asc")).constData(), 0600) == 0);
}

void TestOpenPgp::keyFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("problem");
    // Both the armoured and the binary form of the same public key are accepted.
    QTest::newRow("armoured public key") << "office.asc" << int(KeyProblem::None);
    QTest::newRow("binary public key") << "office.gpg" << int(KeyProblem::None);
    QTest::newRow("missing") << "nowhere.asc" << int(KeyProblem::Missing);
    QTest::newRow("a directory") << "directory.asc" << int(KeyProblem::Unreadable);
    QTest::newRow("a pipe") << "pipe.asc" << int(KeyProblem::Unreadable);
    // A file holding a secret key is refused, even though it belongs to the office.
    QTest::newRow("private key") << "office-secret.asc" << int(KeyProblem::SecretKey);
    QTest::newRow("expired") << "old.asc" << int(KeyProblem::Expired);
    QTest::newRow("revoked") << "revoked.asc" << int(KeyProblem::Revoked);
    QTest::newRow("garbage") << "garbage.asc" << int(KeyProblem::NoPublicKey);
    // An empty file is reported like garbage, as NoPublicKey, not as Missing.
    QTest::newRow("empty") << "empty.asc" << int(KeyProblem::NoPublicKey);
    // Two keys in one file are refused with SeveralKeys rather than one of them being chosen.
    QTest::newRow("two keys") << "two.asc" << int(KeyProblem::SeveralKeys);
}

void TestOpenPgp::keyFiles()
{
    QFETCH(QString, file);
    QFETCH(int, problem);
    const OpenPgp::KeyInfo info = OpenPgp::ReadKey(keys().path(file));
    QCOMPARE(int(info.problem), problem);
    // The identity is compared only for keys that were read without a problem.
    if (info.problem == KeyProblem::None) {
        QCOMPARE(info.userId, QString("ZVK Office <office@zvk.invalid>"));
        QCOMPARE(info.fingerprint, keys().fingerprint);
        // The key id is the last 16 characters of the fingerprint.
        QCOMPARE(info.keyId(), keys().fingerprint.right(16));
    }
    if (info.problem == KeyProblem::Expired)
        QCOMPARE(info.expired.date(), QDate(2020, 6, 1));
}

void TestOpenPgp::encryptsForTheOfficeAlone()
{
    TestEnv env;
    // A package that compresses well, as a database file of pages does.
    QByteArray package;
    // 30000 near-identical lines make a package that compresses well. An output under a third of
    // the input shows that the data was compressed before encryption.
    for (int i = 0; i < 30000; ++i)
        package += "candidate " + QByteArray::number(i) + " 1970-01-01 Main Street\n";
    const QString plain = env.path("December052026a.mdb");
    WriteTestFile(plain, package);
    const QString encrypted = env.path("December052026a.mdb.gpg");
    for (const char* key : {"office.asc", "office.gpg"}) {
        // An existing destination makes EncryptFile fail (see
        // encryptionWritesNothingWhenItCannot), so the previous key's output has to go first.
        QFile::remove(encrypted);
        const OpenPgp::KeyInfo info = OpenPgp::EncryptFile(keys().path(key), plain, encrypted);
        QCOMPARE(int(info.problem), int(KeyProblem::None));
        QCOMPARE(info.fingerprint, keys().fingerprint);
        QVERIFY(QFileInfo(encrypted).size() < package.size() / 3);
        // The encrypted file may be read and written by its owner alone.
        QCOMPARE(QFileInfo(encrypted).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // A line of plaintext must not appear in the encrypted bytes.
        QVERIFY(!ReadTestFile(encrypted).contains("candidate 1"));
        bool ok = false;
        // Decrypting with the office's secret key must give back the package byte for byte; ok
        // reports whether decryption succeeded.
        QCOMPARE(keys().office.decrypt(encrypted, &ok), package);
        QVERIFY2(ok, qPrintable(keys().office.lastError()));
    }
    // The key went into no keyring of the user's: the home's own stays empty.
    QVERIFY(!QFile::exists(QDir::homePath() + "/.gnupg/pubring.kbx"));
}

void TestOpenPgp::encryptionWritesNothingWhenItCannot()
{
    TestEnv env;
    const QString plain = env.path("package.mdb");
    WriteTestFile(plain, QByteArray(5000, 'p'));
    const QString encrypted = env.path("package.mdb.gpg");
    // An expired key, a secret key, garbage and a missing file each give some problem, and none of
    // them leaves a destination file behind.
    for (const char* key : {"old.asc", "office-secret.asc", "garbage.asc", "nowhere.asc"}) {
        const OpenPgp::KeyInfo info = OpenPgp::EncryptFile(keys().path(key), plain, encrypted);
        QVERIFY2(info.problem != KeyProblem::None, key);
        QVERIFY2(!QFile::exists(encrypted), key);
    }
    // A source that cannot be read, and a destination that exists already.
    OpenPgp::KeyInfo info =
        OpenPgp::EncryptFile(keys().path("office.asc"), env.path("gone.mdb"), encrypted);
    // A source file that does not exist is reported as EngineFailed, not as a key problem, and
    // still writes nothing.
    QCOMPARE(int(info.problem), int(KeyProblem::EngineFailed));
    QVERIFY(!QFile::exists(encrypted));
    WriteTestFile(encrypted, "earlier");
    info = OpenPgp::EncryptFile(keys().path("office.asc"), plain, encrypted);
    QCOMPARE(int(info.problem), int(KeyProblem::EngineFailed));
    // A destination that already exists is left with its earlier contents, and the call reports
    // EngineFailed.
    QCOMPARE(ReadTestFile(encrypted), QByteArray("earlier"));
}

void TestOpenPgp::noAgentIsLeftRunning()
{
    // Reading and encrypting with public keys needs no agent: none runs on a
    // temporary home of the program's (the office's own home is another).
    QProcess ps;
    // Lists the command line of every process, so that agents can be matched by their arguments.
    ps.start("ps", {"-eo", "args"});
    QVERIFY(ps.waitForFinished());
    const QString running = QString::fromLocal8Bit(ps.readAllStandardOutput());
    for (const QString& line : running.split('\n')) {
        // Only an agent whose arguments name this test's temporary directory counts. Agents of
        // other homes are ignored.
        if (line.contains("gpg-agent") && line.contains(QDir::tempPath() + "/tst_openpgp"))
            QFAIL(qPrintable("an agent runs: " + line));
    }
}

void TestOpenPgp::cleanupTestCase()
{
    // The office keyring used for decrypting has its own home, whose agent is stopped after the
    // last test.
    keys().office.stopAgent();
}

QTEST_MAIN(TestOpenPgp)
#include "tst_openpgp.moc"
