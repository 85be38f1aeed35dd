#pragma once

// The test side of the platform's hooks. The production headers let only a
// subclass of their Hooks install anything (Clock::Hooks, ProcessEnd::Hooks,
// ProgramStart::Hooks, FileSystem::Hooks, MessageBox::Hooks); the subclasses
// live in MockPlatform.cpp and are reached through the functions below, in
// the namespace of the unit they stand in for.

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/ProcessEnd.h"
#include "platform/ProgramStart.h"
#include "platform/RemovableMedia.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace Clock {
// A source for Now() in place of the system clock; an empty function
// restores the system clock.
void setSource(std::function<QDateTime()> source);
} // namespace Clock

namespace ProcessEnd {
// Runs in place of ending the process; it must not return (the tests' handler
// throws FatalExit). An empty function restores the real end.
void setHandler(std::function<void(int exitStatus)> handler);
} // namespace ProcessEnd

namespace ProgramStart {
// Runs in place of starting a program; an empty starter restores the default.
void setStarter(Starter starter);
} // namespace ProgramStart

namespace FileSystem {
// See FileSystem::Hooks: the read-back of a copy to a drive, the steps of
// publishing a new file, the flushes. An empty function removes a hook.
void setReadBackHook(std::function<void(const QString& writtenFile)> hook);
void setPublishHook(std::function<int(PublishStep step)> hook);
void setFlushHook(std::function<int(FlushStep step)> hook);
} // namespace FileSystem

namespace RemovableMedia {
// A source of media in place of the system's (FakeMedia); nullptr restores
// the system's.
void setSource(Source* source);

// A disk service of the test's own: media listed from a list the test keeps,
// "mounted" on directories under mountRoot, unmounted by forgetting the
// mount point. It stands in for the disk service while it lives.
class FakeMedia : public Source
{
public:
    explicit FakeMedia(const QString& mountRoot);
    ~FakeMedia() override;

    bool canList() const override { return listable; }
    QList<Medium> media() override { return list; }
    QString mount(const Medium& medium) override;
    UnmountResult unmount(const Medium& medium) override;
    void powerOff(const Medium& medium) override;

    // A medium with a file system, not mounted.
    static Medium stick(const QString& device, const QString& label, const QString& uuid,
                        qint64 size = 8'000'000'000);
    void plug(const Medium& medium);
    void unplug(const QString& device);

    bool listable = true;
    QList<Medium> list;
    QString mountRoot;
    UnmountResult unmountResult = UnmountResult::Unmounted;
    QStringList mounted;    // devices mount() was asked for, in order
    QStringList unmounted;  // devices unmount() was asked for, in order
    QStringList poweredOff; // devices powerOff() was asked for, in order
};
} // namespace RemovableMedia

namespace MessageBox {
// Every box asked for since the last clearHistory, whether it was answered
// from the queue or shown; the title is the one it is shown under.
struct Shown
{
    QString text;
    int style;
    QString title;
};
const QList<Shown>& history();
void clearHistory();

// While answers are queued, MsgBox takes the next one instead of showing a box.
void queueAnswer(int answer);
void clearQueuedAnswers();
} // namespace MessageBox
