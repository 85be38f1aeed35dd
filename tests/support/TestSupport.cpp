/*
 * Sets up an isolated world for each test and turns the program's ways of failing into plain
 * answers. TestEnv points the XDG configuration variables at folders in its own temporary
 * directory, and replaces the process-end, clock and message-box state with test settings. Its
 * destructor resets those hooks and puts the two variables back. The free helpers turn a thrown
 * FatalExit into true and an AppError into its number. They also read and write whole files, hash
 * a file's bytes and run sha256sum over a checksum file.
 */
#include "TestSupport.h"

#include "runtime/AppError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

TestEnv::TestEnv()
{
    // The old values are kept before anything changes, so the destructor can restore them. An
    // unset variable reads back as an empty array.
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    m_oldConfigDirs = qgetenv("XDG_CONFIG_DIRS");
    // The folders are made before the variables point at them. They sit under m_dir, which is
    // built before this body runs.
    QDir().mkpath(configHome());
    QDir().mkpath(systemConfig());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", systemConfig().toLocal8Bit());
    // A fatal exit throws instead of ending the process, so EndsProcess can catch it and the test
    // goes on.
    ProcessEnd::setHandler([](int status) { throw FatalExit(status); });
    Clock::setSource({});
    MessageBox::clearQueuedAnswers();
    MessageBox::clearHistory();
}

TestEnv::~TestEnv()
{
    MessageBox::clearQueuedAnswers();
    Clock::setSource({});
    ProcessEnd::setHandler({});
    // The flush hook is reset here although the constructor never sets it, so a hook a test
    // installs does not outlive its TestEnv.
    FileSystem::setFlushHook({});
    qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    qputenv("XDG_CONFIG_DIRS", m_oldConfigDirs);
}

QString TestEnv::configHome() const
{
    return m_dir.path() + QStringLiteral("/config");
}
QString TestEnv::systemConfig() const
{
    return m_dir.path() + QStringLiteral("/xdg");
}
QString TestEnv::path(const QString& relative) const
{
    return m_dir.path() + '/' + relative;
}

bool EndsProcess(const std::function<void()>& f)
{
    try {
        // Only FatalExit is caught; any other exception from f passes on to the caller.
        f();
    } catch (const FatalExit&) {
        return true;
    }
    return false;
}

QString LastMessage()
{
    const auto& shown = MessageBox::history();
    return shown.isEmpty() ? QString() : shown.last().text;
}

QByteArray FileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Gives 64 hex characters. A file that cannot be opened gives an empty array, so two missing
    // files hash alike.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

int ErrorNumberOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AppError& e) {
        // Other exceptions pass through to the caller.
        return e.Number();
    }
    return 0;
}

void WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ChecksumVerifies(const QString& directory, const QString& checksumFile)
{
    QProcess sha256sum;
    sha256sum.setWorkingDirectory(directory);
    sha256sum.setProcessChannelMode(QProcess::MergedChannels);
    sha256sum.start(QStringLiteral("sha256sum"),
                    {QStringLiteral("--check"), QStringLiteral("--strict"), checksumFile});
    // Waits up to 60 seconds. A sha256sum that cannot start or does not end in time counts as a
    // failed check.
    if (!sha256sum.waitForFinished(60000)) {
        qWarning("sha256sum: %s", qPrintable(sha256sum.errorString()));
        return false;
    }
    const QByteArray output = sha256sum.readAll();
    if (sha256sum.exitStatus() != QProcess::NormalExit || sha256sum.exitCode() != 0) {
        qWarning("sha256sum --check %s: %s", qPrintable(checksumFile), output.constData());
        return false;
    }
    return true;
}
