#pragma once

#include <QObject>

class QWidget;

// While a packaging run or a floppy copy works, the operator's clicks, keys
// and shortcuts on the wizard's window are dropped: they neither interrupt
// the run nor act later on a window that has changed meanwhile. Message boxes
// and other windows keep their input.
class InputDropper : public QObject
{
    Q_OBJECT
public:
    explicit InputDropper(QWidget* window);

    // Starts dropping; Stop() first lets the window take in what is still
    // queued, so that it is dropped too.
    void Start();
    void Stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool m_active = false;
};
