#include "platform/MessageBox.h"

#include <QQueue>
#include <cstdio>

namespace MessageBox {

namespace {
struct State
{
    Backend backend;
    QQueue<int> answers;
    QList<Shown> shown;
};

State& state()
{
    static State s;
    return s;
}

int defaultAnswer(int style)
{
    return (style & 0x0F) == vbYesNo ? vbNo : vbOK;
}
} // namespace

int MsgBox(const QString& text, int style, const QString& title)
{
    State& s = state();
    const QString boxTitle = title.isEmpty() ? AppTitle : title;
    s.shown.append({text, style, boxTitle});
    if (!s.answers.isEmpty())
        return s.answers.dequeue();
    if (s.backend)
        return s.backend(text, style, boxTitle);
    QString printable = text;
    printable.replace(QChar(13), QChar('\n'));
    std::fprintf(stderr, "%s: %s\n", qPrintable(boxTitle), qPrintable(printable));
    return defaultAnswer(style);
}

void setBackend(Backend backend)
{
    state().backend = std::move(backend);
}
void queueAnswer(int answer)
{
    state().answers.enqueue(answer);
}
void clearQueuedAnswers()
{
    state().answers.clear();
}
const QList<Shown>& history()
{
    return state().shown;
}
void clearHistory()
{
    state().shown.clear();
}

} // namespace MessageBox
