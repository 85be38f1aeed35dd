#pragma once

#include "platform/RemovableMedia.h"

#include <memory>

// Removable media through UDisks2 (org.freedesktop.UDisks2 on the system
// bus): its object manager lists the block devices and their drives, its
// Filesystem interface mounts and unmounts, its Drive interface powers off.
// Plugging and unplugging arrive as InterfacesAdded and InterfacesRemoved,
// mounting and unmounting as PropertiesChanged; each is told on as changed().
class UDisks2Source : public RemovableMedia::Source
{
    Q_OBJECT
public:
    // A source on the system bus; nullptr when there is no system bus or
    // UDisks2 does not answer on it.
    static std::unique_ptr<UDisks2Source> Connect();

    bool canList() const override { return true; }
    QList<RemovableMedia::Medium> media() override;
    QString mount(const RemovableMedia::Medium& medium) override;
    RemovableMedia::UnmountResult unmount(const RemovableMedia::Medium& medium) override;
    void powerOff(const RemovableMedia::Medium& medium) override;

private slots:
    void busChanged();

private:
    UDisks2Source() = default;
};
