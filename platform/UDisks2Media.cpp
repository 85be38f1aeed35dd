/*
 * Lists, mounts, unmounts and powers off removable media by calling UDisks2 on the system bus. A
 * listing fetches every UDisks2 object at once with GetManagedObjects, decodes the nested map into
 * an Objects hash and keeps the objects that carry both the Block and the Filesystem interface,
 * reading each one's drive from the same snapshot. Mount, Unmount and PowerOff go through callOn
 * as blocking calls; failures are logged, and a failed mount lists again to tell a medium mounted
 * meanwhile from one that is gone. Connect only makes a source once UDisks2 has answered, and
 * routes its change signals into changed().
 */
#include "platform/UDisks2Media.h"

#include "platform/PosixFile.h"
#include "runtime/AppError.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QHash>
#include <QVariantMap>

using RemovableMedia::Medium;
using RemovableMedia::UnmountResult;

namespace {

const QString Service = QStringLiteral("org.freedesktop.UDisks2");
const QString ManagerPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString ObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString BlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString FilesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString DriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
// Compared with reply.errorName(): NotMounted counts as a successful unmount, and AlreadyMounted
// picks the error number when a failed mount finds no mount point.
const QString NotMounted = QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted");
const QString AlreadyMounted = QStringLiteral("org.freedesktop.UDisks2.Error.AlreadyMounted");
// Listing is quick; mounting a stick that has to be checked first, or
// flushing a slow one when it is unmounted, can take a while.
constexpr int ListTimeoutMs = 10000;
constexpr int CallTimeoutMs = 60000;

// interface name -> property name -> value, for each object.
using Interfaces = QHash<QString, QVariantMap>;
using Objects = QHash<QString, Interfaces>;

QDBusConnection bus()
{
    return QDBusConnection::systemBus();
}

// An "ay" that ends in a NUL, as UDisks2 gives device names and mount points.
QString pathFromBytes(QByteArray bytes)
{
    // Every trailing NUL goes, not only one, so "/media/a\0" and "/media/a\0\0" give the same
    // path; decodeName then reads the bytes in the local file-name encoding.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return QFile::decodeName(bytes);
}

QStringList pathsFromByteArrays(const QVariant& value)
{
    QStringList paths;
    // MountPoints (aay) may still be marshalled as a QDBusArgument, walked one byte array at a
    // time, or already be a list of byte arrays; a missing property gives an empty list, which
    // reads as not mounted.
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QByteArray bytes;
            argument >> bytes;
            paths.append(pathFromBytes(bytes));
        }
        argument.endArray();
    } else {
        for (const QByteArray& bytes : value.value<QByteArrayList>())
            paths.append(pathFromBytes(bytes));
    }
    return paths;
}

// GetManagedObjects: a{oa{sa{sv}}}. Fails (returns false) when UDisks2 does
// not answer.
bool managedObjects(Objects* objects)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ManagerPath, ObjectManager,
                                                       QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus().call(call, QDBus::Block, ListTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcPlatform, "UDisks2 does not answer: %s", qPrintable(reply.errorMessage()));
        return false;
    }
    const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        argument.beginMapEntry();
        QDBusObjectPath path;
        argument >> path;
        Interfaces& interfaces = (*objects)[path.path()];
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            QString name;
            QVariantMap properties;
            argument >> name >> properties;
            interfaces.insert(name, properties);
            argument.endMapEntry();
        }
        argument.endMap();
        argument.endMapEntry();
    }
    argument.endMap();
    return true;
}

QString objectPath(const QVariant& value)
{
    const QString path = value.value<QDBusObjectPath>().path();
    // A "/" path stands for no object; it becomes an empty string, which media() and powerOff()
    // read as no drive.
    return path == QLatin1String("/") ? QString() : path;
}

QDBusMessage callOn(const QString& object, const QString& interface, const QString& method)
{
    // Mount, Unmount and PowerOff each take one a{sv} of options, so this map is the whole
    // argument list.
    QDBusMessage call = QDBusMessage::createMethodCall(Service, object, interface, method);
    // Nobody is asked for a password: the wizard runs as the operator, who
    // may mount removable media on a desktop by default.
    call << QVariantMap{{QStringLiteral("auth.no_user_interaction"), true}};
    return bus().call(call, QDBus::Block, CallTimeoutMs);
}

} // namespace

std::unique_ptr<UDisks2Source> UDisks2Source::Connect()
{
    if (!bus().isConnected())
        return nullptr;
    Objects objects;
    if (!managedObjects(&objects))
        return nullptr;
    std::unique_ptr<UDisks2Source> source(new UDisks2Source);
    // Plugging and pulling arrive on the manager path; the PropertiesChanged match below has no
    // path, so it fires for every UDisks2 object.
    for (const char* signal : {"InterfacesAdded", "InterfacesRemoved"})
        bus().connect(Service, ManagerPath, ObjectManager, QLatin1String(signal), source.get(),
                      SLOT(busChanged()));
    // Mount points change on the block objects themselves.
    bus().connect(Service, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("PropertiesChanged"), source.get(), SLOT(busChanged()));
    return source;
}

void UDisks2Source::busChanged()
{
    emit changed();
}

QList<Medium> UDisks2Source::media()
{
    QList<Medium> found;
    Objects objects;
    if (!managedObjects(&objects))
        return found;
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const Interfaces& interfaces = object.value();
        // Objects without both interfaces, such as drives or block devices without a file system,
        // are not media. Missing properties read as empty, zero or false.
        if (!interfaces.contains(BlockInterface) || !interfaces.contains(FilesystemInterface))
            continue;
        const QVariantMap& block = interfaces[BlockInterface];
        Medium medium;
        medium.object = object.key();
        medium.device = pathFromBytes(block.value(QStringLiteral("Device")).toByteArray());
        medium.uuid = block.value(QStringLiteral("IdUUID")).toString();
        medium.label = block.value(QStringLiteral("IdLabel")).toString();
        medium.fileSystem = block.value(QStringLiteral("IdType")).toString();
        medium.size = block.value(QStringLiteral("Size")).toLongLong();
        medium.hintSystem = block.value(QStringLiteral("HintSystem")).toBool();
        medium.hintIgnore = block.value(QStringLiteral("HintIgnore")).toBool();
        medium.readOnly = block.value(QStringLiteral("ReadOnly")).toBool();
        medium.mountPoints = pathsFromByteArrays(
            interfaces[FilesystemInterface].value(QStringLiteral("MountPoints")));
        medium.drive = objectPath(block.value(QStringLiteral("Drive")));
        if (!medium.drive.isEmpty()) {
            // The drive is read from the same snapshot; a path with no Drive interface there gives
            // an empty map, so canPowerOff reads false.
            const QVariantMap drive = objects.value(medium.drive).value(DriveInterface);
            medium.canPowerOff = drive.value(QStringLiteral("CanPowerOff")).toBool();
        }
        found.append(medium);
    }
    return found;
}

QString UDisks2Source::mount(const Medium& medium)
{
    const QDBusMessage reply = callOn(medium.object, FilesystemInterface, QStringLiteral("Mount"));
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        return reply.arguments().at(0).toString();
    qCWarning(lcPlatform, "mounting %s: %s %s", qPrintable(medium.device),
              qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
    // Mounted meanwhile (by the desktop, say): wherever that was.
    for (const Medium& now : media()) {
        // The fresh listing is matched by object path; when the medium has several mount points
        // the first one is returned.
        if (now.object == medium.object) {
            // With no mount point, an AlreadyMounted error gives 71 "Disk not ready" and any other
            // error gives 68 "Device unavailable"; a medium missing from the listing also gives
            // 71.
            if (!now.mountPoints.isEmpty())
                return now.mountPoints.first();
            // Still there, yet it cannot be mounted: a damaged or foreign medium.
            throw AppError::FromNumber(reply.errorName() == AlreadyMounted
                                           ? ErrNo::DiskNotReady
                                           : ErrNo::DeviceUnavailable);
        }
    }
    // Pulled out.
    throw AppError::FromNumber(ErrNo::DiskNotReady);
}

UnmountResult UDisks2Source::unmount(const Medium& medium)
{
    const QDBusMessage unmounted =
        callOn(medium.object, FilesystemInterface, QStringLiteral("Unmount"));
    // NotMounted counts as done, so a medium already unmounted elsewhere is not reported in use;
    // any other failure, a timeout included, gives InUse.
    if (unmounted.type() == QDBusMessage::ReplyMessage || unmounted.errorName() == NotMounted)
        return UnmountResult::Unmounted;
    qCWarning(lcPlatform, "unmounting %s: %s %s", qPrintable(medium.device),
              qPrintable(unmounted.errorName()), qPrintable(unmounted.errorMessage()));
    return UnmountResult::InUse;
}

void UDisks2Source::powerOff(const Medium& medium)
{
    // Nothing is asked of a medium without a drive or whose drive cannot power off; a failed call
    // is only logged, never raised.
    if (medium.drive.isEmpty() || !medium.canPowerOff)
        return;
    const QDBusMessage off = callOn(medium.drive, DriveInterface, QStringLiteral("PowerOff"));
    if (off.type() != QDBusMessage::ReplyMessage)
        qCWarning(lcPlatform, "powering off %s: %s %s", qPrintable(medium.drive),
                  qPrintable(off.errorName()), qPrintable(off.errorMessage()));
}
