/*
 * Runs the gpg command-line tool against a private temporary home directory to make, export,
 * revoke and decrypt with keys for tests. Every operation goes through gpg(), which puts the home
 * and non-interactive options first, feeds optional standard input and stores standard error in
 * m_lastError on failure. KeyFiles builds one shared set of key files on its first call. It makes
 * three keys and writes a text file that holds no key, then exports and revokes in a chain that
 * stops at the first failure and leaves ok false.
 */
#include "OfficeKeys.h"

#include <QDir>
#include <QFile>
#include <QProcess>

// QTemporaryDir replaces the XXXXXX tail with random characters and removes the directory when the
// object goes.
OfficeKeys::OfficeKeys() : m_home(QDir::tempPath() + QStringLiteral("/office-gnupg-XXXXXX")) {}

OfficeKeys::~OfficeKeys()
{
    // This body runs before m_home's own destructor, so the agent is stopped while its home
    // directory still exists.
    stopAgent();
}

void OfficeKeys::stopAgent()
{
    // gpgconf --kill all ends every daemon running for that home directory; its result is not
    // checked.
    QProcess::execute(QStringLiteral("gpgconf"), {QStringLiteral("--homedir"), m_home.path(),
                                                  QStringLiteral("--kill"), QStringLiteral("all")});
}

bool OfficeKeys::gpg(const QStringList& arguments, QByteArray* output, const QByteArray& input)
{
    QProcess process;
    process.setProgram(QStringLiteral("gpg"));
    process.setArguments(QStringList{QStringLiteral("--homedir"), m_home.path(),
                                     QStringLiteral("--batch"), QStringLiteral("--yes"),
                                     QStringLiteral("--no-tty")} +
                         arguments);
    process.start();
    if (!process.waitForStarted()) {
        m_lastError = process.errorString();
        return false;
    }
    // Empty input writes nothing, but the write channel is still closed so gpg sees end of input
    // instead of waiting for more.
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    const QByteArray out = process.readAllStandardOutput();
    // Standard output is handed back even when gpg failed.
    if (output)
        *output = out;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_lastError = QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

QString OfficeKeys::makeKey(const QString& userId, const QString& expire, const QString& fakedTime)
{
    // An empty passphrase leaves the key unprotected, which is why decrypt and exportSecret can
    // pass an empty passphrase in loopback mode.
    QStringList arguments{QStringLiteral("--passphrase"), QString()};
    if (!fakedTime.isEmpty())
        arguments << QStringLiteral("--faked-system-time") << fakedTime;
    arguments << QStringLiteral("--quick-gen-key") << userId << QStringLiteral("future-default")
              << QStringLiteral("default") << expire;
    if (!gpg(arguments))
        return QString();
    QByteArray listing;
    if (!gpg({QStringLiteral("--with-colons"), QStringLiteral("--list-keys"), userId}, &listing))
        return QString();
    for (const QByteArray& line : listing.split('\n')) {
        // In --with-colons output, field index 9 of an fpr record holds the fingerprint. The first
        // fpr line belongs to the primary key, because gpg lists the primary key before its
        // subkeys. If there is no fpr line, an empty string is returned.
        if (line.startsWith("fpr:"))
            return QString::fromLatin1(line.split(':').value(9));
    }
    return QString();
}

bool OfficeKeys::exportPublic(const QString& fingerprint, const QString& path, bool armor)
{
    QStringList arguments{QStringLiteral("--output"), path};
    if (armor)
        arguments << QStringLiteral("--armor");
    return gpg(arguments << QStringLiteral("--export") << fingerprint);
}

bool OfficeKeys::exportSecret(const QString& fingerprint, const QString& path)
{
    return gpg({QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
                QStringLiteral("--passphrase"), QString(), QStringLiteral("--output"), path,
                QStringLiteral("--armor"), QStringLiteral("--export-secret-keys"), fingerprint});
}

bool OfficeKeys::revoke(const QString& fingerprint)
{
    // gpg stores a revocation certificate for each key it generates under openpgp-revocs.d, named
    // by fingerprint; importing that certificate revokes the key in this home.
    QFile certificate(m_home.filePath(QStringLiteral("openpgp-revocs.d/") + fingerprint +
                                      QStringLiteral(".rev")));
    if (!certificate.open(QIODevice::ReadOnly)) {
        m_lastError = certificate.errorString();
        return false;
    }
    // The stored certificate is guarded by a colon at the start of its
    // armour line, so that it is not imported by accident.
    QByteArray text = certificate.readAll();
    text.replace(":-----BEGIN PGP PUBLIC KEY BLOCK-----", "-----BEGIN PGP PUBLIC KEY BLOCK-----");
    // With no file name, --import reads standard input, so the unguarded certificate is fed
    // through input.
    return gpg({QStringLiteral("--import")}, nullptr, text);
}

QByteArray OfficeKeys::decrypt(const QString& path, bool* ok)
{
    // ok must not be null; it receives gpg's result, while plain holds whatever gpg printed, even
    // on failure.
    QByteArray plain;
    *ok = gpg({QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
               QStringLiteral("--passphrase"), QString(), QStringLiteral("--decrypt"), path},
              &plain);
    return plain;
}

OfficeKeyFiles& KeyFiles()
{
    // These function-local statics make the keys on the first call only and share them with every
    // later caller in the test program. made is set before any work, so a failed build is not
    // retried and later calls get files with ok still false.
    static OfficeKeyFiles files;
    static bool made = false;
    if (made)
        return files;
    made = true;
    files.fingerprint = files.office.makeKey(QStringLiteral("ZVK Office <office@zvk.invalid>"));
    const QString old =
        files.office.makeKey(QStringLiteral("Old Office <old@zvk.invalid>"),
                             QStringLiteral("2020-06-01"), QStringLiteral("20200101T000000"));
    const QString gone = files.office.makeKey(QStringLiteral("Gone Office <gone@zvk.invalid>"));
    if (files.fingerprint.isEmpty() || old.isEmpty() || gone.isEmpty())
        return files;
    QFile garbage(files.path(QStringLiteral("garbage.asc")));
    // Failing to open or write the garbage file returns with ok still false.
    if (!garbage.open(QIODevice::WriteOnly) ||
        garbage.write(QByteArray("This is no key at all.\n").repeated(40)) < 0)
        return files;
    garbage.close();
    // The && chain stops at the first step that fails, and ok records whether every export and the
    // revocation succeeded.
    files.ok =
        files.office.exportPublic(files.fingerprint, files.path(QStringLiteral("office.asc"))) &&
        files.office.exportPublic(files.fingerprint, files.path(QStringLiteral("office.gpg")),
                                  false) &&
        files.office.exportSecret(files.fingerprint,
                                  files.path(QStringLiteral("office-secret.asc"))) &&
        files.office.exportPublic(old, files.path(QStringLiteral("old.asc"))) &&
        files.office.revoke(gone) &&
        files.office.exportPublic(gone, files.path(QStringLiteral("revoked.asc")));
    return files;
}
