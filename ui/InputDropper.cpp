/*
 * Drops operator input to one window through an event filter on the whole application, active only
 * between Start and Stop. An event is dropped when it is input and its target is a widget in that
 * window, or an action whose parent chain reaches the window. Other windows, such as message
 * boxes, keep their input.
 */
#include "ui/InputDropper.h"

#include "platform/EventPump.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {
bool IsOperatorInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}
} // namespace

InputDropper::InputDropper(QWidget* window) : QObject(window), m_window(window) {}

void InputDropper::Start()
{
    if (m_active)
        return;
    m_active = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void InputDropper::Stop()
{
    if (!m_active)
        return;
    EventPump::DoEvents(); // what the operator did meanwhile arrives now, and is dropped
    // The filter is removed only after DoEvents, so input still queued from the run is caught too.
    QCoreApplication::instance()->removeEventFilter(this);
    m_active = false;
}

bool InputDropper::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_active || !IsOperatorInput(event->type()))
        return false;
    // Comparing top-level windows covers every child control while leaving separate windows alone.
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() == m_window;
    // Menu items take their shortcuts as events of their own; they belong to
    // the window through their menu.
    if (qobject_cast<QAction*>(watched)) {
        for (QObject* owner = watched->parent(); owner; owner = owner->parent())
            if (owner == m_window)
                return true;
    }
    return false;
}
