/*
 * Shows a message box by the first of three routes that answers: the test observer, then the
 * installed backend, then a line on standard error. Both hooks live in one static State that is
 * made on first use and that setBackend and Hooks::setObserver replace.
 */
#include "platform/MessageBox.h"

#include "runtime/VbConvert.h"

#include <cstdio>

namespace MessageBox {

namespace {
struct State
{
    Backend backend;
    Observer observer;
};

State& state()
{
    static State s;
    return s;
}

int defaultAnswer(int style)
{
    // The low four bits of style pick the buttons. For vbYesNo | vbExclamation (52), 52 & 0x0F is
    // 4, so the fallback answers vbNo; every other button set answers vbOK.
    return (style & 0x0F) == vbYesNo ? vbNo : vbOK;
}
} // namespace

int MsgBox(const QString& text, int style, const QString& title)
{
    State& s = state();
    const QString boxTitle = title.isEmpty() ? AppTitle : title;
    if (s.observer) {
        // An observer that returns no value lets the box go on to the backend.
        if (const std::optional<int> answer = s.observer(text, style, boxTitle))
            return *answer;
    }
    if (s.backend)
        return s.backend(text, style, boxTitle);
    QString printable = text;
    printable.replace(vbCr, QLatin1Char('\n'));
    std::fprintf(stderr, "%s: %s\n", qPrintable(boxTitle), qPrintable(printable));
    return defaultAnswer(style);
}

void setBackend(Backend backend)
{
    state().backend = std::move(backend);
}

void Hooks::setObserver(Observer observer)
{
    state().observer = std::move(observer);
}

} // namespace MessageBox
