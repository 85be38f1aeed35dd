#pragma once

// Fixtures shared by the test executables.

#include "MockPlatform.h"

#include <QString>
#include <QTemporaryDir>
#include <exception>
#include <functional>

// Thrown by the test's process-end handler in place of ending the process.
struct FatalExit : std::exception
{
    int status;
    explicit FatalExit(int s) : status(s) {}
    const char* what() const noexcept override { return "process end requested"; }
};

// One test's isolated world: a private XDG_CONFIG_HOME and XDG_CONFIG_DIRS,
// fatal exits that throw FatalExit, no queued message-box answers, an empty
// message history and the system clock. Restores the process-end and clock
// hooks when it goes away. The state of a run (mdlGlobal) is the test's own.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    QString root() const { return m_dir.path(); }
    QString configHome() const;   // XDG_CONFIG_HOME
    QString systemConfig() const; // first directory of XDG_CONFIG_DIRS
    // A scratch path under the root (not created).
    QString path(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfigHome;
    QByteArray m_oldConfigDirs;
};

// Runs f and reports whether it ended the process (threw FatalExit).
bool EndsProcess(const std::function<void()>& f);

// The text of the last message box shown (empty when none).
QString LastMessage();

// SHA-256 of a file's bytes, to show that a file was not changed.
QByteArray FileHash(const QString& path);

// The error number an action raised (AppError); 0 when it raised none.
int ErrorNumberOf(const std::function<void()>& action);

// Writes bytes to a file, replacing it; reads a file whole (empty when absent).
void WriteTestFile(const QString& path, const QByteArray& bytes);
QByteArray ReadTestFile(const QString& path);

// Whether sha256sum -c, run in directory, accepts the checksum file there
// (its output is logged when it does not).
bool ChecksumVerifies(const QString& directory, const QString& checksumFile);
