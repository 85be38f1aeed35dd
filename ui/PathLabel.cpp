/*
 * A QLabel that paints its own text, wrapping at any character because QLabel's word wrap breaks
 * only at blanks, and reports the height this needs. heightForWidth, sizeHint and paintEvent use
 * the same flags and the same room inside the margins, so the measured and drawn text agree.
 */
#include "ui/PathLabel.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QStyle>

namespace {
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
}

PathLabel::PathLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* copy = new QAction(QCoreApplication::translate("PathLabel", "&Copy"), this);
    copy->setObjectName(QStringLiteral("copyPath"));
    connect(copy, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(text()); });
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

int PathLabel::textWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // At least 1, so a label narrower than its margins still measures its text against a positive
    // width.
    return qMax(1, width - margins.left() - margins.right() - 2 * margin());
}

int PathLabel::extraHeight() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

int PathLabel::heightForWidth(int width) const
{
    const QRect needed =
        fontMetrics().boundingRect(QRect(0, 0, textWidth(width), 1 << 20), kTextFlags, text());
    // An empty text still takes one line.
    return qMax(needed.height(), fontMetrics().height()) + extraHeight();
}

QSize PathLabel::sizeHint() const
{
    // As wide as the label stands, or as the text on one line when it has no
    // width yet.
    const int width =
        this->width() > 0
            ? this->width()
            : fontMetrics().horizontalAdvance(text()) +
                  (contentsMargins().left() + contentsMargins().right() + 2 * margin());
    return {width, heightForWidth(width)};
}

QSize PathLabel::minimumSizeHint() const
{
    // Equal to sizeHint, so a layout is not given a smaller size than the text needs.
    return sizeHint();
}

void PathLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room =
        contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    style()->drawItemText(&painter, room, kTextFlags, palette(), isEnabled(), text(),
                          foregroundRole());
}
