/*
 * Puts the platform's hooks in the tests' hands. Each small struct derives from one production
 * Hooks class only to republish setters that a subclass alone may call, and the free functions
 * declared in MockPlatform.h forward to them. MockMessageBox installs, at program start, an
 * observer that records every message box and answers from a queue while it holds answers.
 * FakeMedia is the removable-media source while it lives, lists what the test plugs and unplugs,
 * and emits changed() as the real source does.
 */
#include "MockPlatform.h"

#include "runtime/AppError.h"

#include <QDir>
#include <QFileInfo>
#include <QQueue>

namespace {

struct MockClock : Clock::Hooks
{
    using Hooks::setSource;
};

struct MockProcessEnd : ProcessEnd::Hooks
{
    using Hooks::setHandler;
};

struct MockProgramStart : ProgramStart::Hooks
{
    using Hooks::setStarter;
};

struct MockFileSystem : FileSystem::Hooks
{
    using Hooks::setFlushHook;
    using Hooks::setPublishHook;
    using Hooks::setReadBackHook;
};

struct MockRemovableMedia : RemovableMedia::Hooks
{
    using Hooks::setSource;
};

// Records every box and answers from the queue while it holds answers.
class MockMessageBox : MessageBox::Hooks
{
public:
    static MockMessageBox& instance()
    {
        // Built on first use; recorderInstalled below forces that use during static
        // initialisation, before any test runs.
        static MockMessageBox recorder;
        return recorder;
    }

    QQueue<int> answers;
    QList<MessageBox::Shown> shown;

private:
    MockMessageBox()
    {
        setObserver(
            [this](const QString& text, int style, const QString& title) -> std::optional<int> {
                shown.append({text, style, title});
                // Answers are taken one per box in order; nullopt lets the box be shown as usual.
                if (!answers.isEmpty())
                    return answers.dequeue();
                return std::nullopt;
            });
    }
};

// The recorder sees every box from the start of the test program.
const bool recorderInstalled = (MockMessageBox::instance(), true);

} // namespace

void Clock::setSource(std::function<QDateTime()> source)
{
    MockClock::setSource(std::move(source));
}

void ProcessEnd::setHandler(std::function<void(int)> handler)
{
    MockProcessEnd::setHandler(std::move(handler));
}

void ProgramStart::setStarter(Starter starter)
{
    MockProgramStart::setStarter(std::move(starter));
}

void FileSystem::setReadBackHook(std::function<void(const QString&)> hook)
{
    MockFileSystem::setReadBackHook(std::move(hook));
}

void FileSystem::setPublishHook(std::function<int(PublishStep)> hook)
{
    MockFileSystem::setPublishHook(std::move(hook));
}

void FileSystem::setFlushHook(std::function<int(FlushStep)> hook)
{
    MockFileSystem::setFlushHook(std::move(hook));
}

const QList<MessageBox::Shown>& MessageBox::history()
{
    return MockMessageBox::instance().shown;
}

void MessageBox::clearHistory()
{
    MockMessageBox::instance().shown.clear();
}

void MessageBox::queueAnswer(int answer)
{
    MockMessageBox::instance().answers.enqueue(answer);
}

void MessageBox::clearQueuedAnswers()
{
    MockMessageBox::instance().answers.clear();
}

void RemovableMedia::setSource(Source* source)
{
    MockRemovableMedia::setSource(source);
}

RemovableMedia::FakeMedia::FakeMedia(const QString& root) : mountRoot(root)
{
    // The fake is the source from construction to destruction; the destructor hands the system's
    // source back by passing nullptr.
    setSource(this);
}

RemovableMedia::FakeMedia::~FakeMedia()
{
    setSource(nullptr);
}

QString RemovableMedia::FakeMedia::mount(const Medium& medium)
{
    // Recorded before the lookup, so a medium missing from the list still appears in mounted
    // before 71 "Disk not ready" is raised.
    mounted.append(medium.device);
    for (Medium& known : list) {
        if (known.object == medium.object) {
            // With mountRoot /tmp/m and a display name of STICK the directory is /tmp/m/STICK;
            // mkpath also succeeds when it is left from an earlier mount.
            const QString directory = mountRoot + QLatin1Char('/') + known.displayName();
            QDir().mkpath(directory);
            known.mountPoints = QStringList{directory};
            return directory;
        }
    }
    throw AppError::FromNumber(ErrNo::DiskNotReady);
}

RemovableMedia::UnmountResult RemovableMedia::FakeMedia::unmount(const Medium& medium)
{
    unmounted.append(medium.device);
    if (unmountResult == UnmountResult::Unmounted) {
        for (Medium& known : list) {
            if (known.object == medium.object)
                known.mountPoints.clear();
        }
    }
    return unmountResult;
}

void RemovableMedia::FakeMedia::powerOff(const Medium& medium)
{
    poweredOff.append(medium.device);
}

RemovableMedia::Medium RemovableMedia::FakeMedia::stick(const QString& device, const QString& label,
                                                        const QString& uuid, qint64 size)
{
    Medium medium;
    // /dev/sdb1 gives the path ending in block_devices/sdb1; mount and unmount find media by this
    // path, not by device.
    medium.object =
        QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + QFileInfo(device).fileName();
    medium.device = device;
    medium.label = label;
    medium.uuid = uuid;
    medium.fileSystem = QStringLiteral("vfat");
    medium.size = size;
    return medium;
}

void RemovableMedia::FakeMedia::plug(const Medium& medium)
{
    list.append(medium);
    emit changed();
}

void RemovableMedia::FakeMedia::unplug(const QString& device)
{
    // Every medium with that device goes, and changed() is emitted even when none matched.
    list.removeIf([&](const Medium& medium) { return medium.device == device; });
    emit changed();
}
