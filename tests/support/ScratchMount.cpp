/*
 * Mounts a tmpfs on an existing directory in the constructor and detaches it in the destructor.
 * The option string, written in mount(8) style, is turned into mount(2) flags and a data string.
 */
#include "ScratchMount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

ScratchMount::ScratchMount(const QString& directory, const QString& options)
    : m_directory(directory)
{
    unsigned long flags = 0;
    QByteArray data;
    // Only ro becomes a flag; every other option is joined with commas into the data string that
    // tmpfs parses. For example, "size=64k,ro" gives MS_RDONLY and the data "size=64k".
    for (const QString& option : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (option == QLatin1String("ro"))
            flags |= MS_RDONLY;
        else
            data += (data.isEmpty() ? "" : ",") + option.toLocal8Bit();
    }
    const QByteArray target = QFile::encodeName(directory);
    m_mounted = ::mount("qtm-test", target.constData(), "tmpfs", flags, data.constData()) == 0;
    if (!m_mounted)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

ScratchMount::~ScratchMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_directory).constData(), MNT_DETACH);
}
