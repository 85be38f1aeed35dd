/*
 * A help window that loads the help file into a text browser, or shows an explanation when the
 * file is absent or unreadable. ShowContents records the requested path and whether it was found.
 * It counts each call and brings the window to the front whichever page it shows, with
 * ShowMissingFile as its fallback page.
 */
#include "ui/HelpViewer.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString DefaultTitle()
{
    return HelpViewer::tr("QTM Database Assistant Wizard Help");
}
} // namespace

// The browser is created without a parent and becomes this window's child when the layout takes
// it.
HelpViewer::HelpViewer(QWidget* owner) : QWidget(owner, Qt::Window), m_browser(new QTextBrowser)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(DefaultTitle());
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setAccessibleName(tr("Help text"));
    // Esc closes the help window, as it closes a dialog.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(680, 620);
}

void HelpViewer::ShowContents(const QString& helpFile)
{
    m_helpFile = helpFile;
    const QFileInfo info(helpFile);
    // An empty path or one naming a folder counts as not found, before readability is checked.
    if (helpFile.isEmpty() || !info.isFile()) {
        ShowMissingFile(helpFile, tr("The help file was not found at <b>%1</b>."));
    } else if (!info.isReadable()) {
        ShowMissingFile(helpFile, tr("The help file cannot be read at <b>%1</b>."));
    } else {
        const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
        // When the browser already shows this file, reload() reads it from disk again.
        if (m_browser->source() == url)
            m_browser->reload();
        else
            m_browser->setSource(url, QTextDocument::HtmlResource);
        m_found = true;
        // The file's own title, if it has one, names the window; otherwise the default title is
        // used.
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? DefaultTitle() : title);
    }
    // The contents page is the top of the file.
    m_browser->verticalScrollBar()->setValue(0);
    show();
    raise();
    activateWindow();
    ++m_timesShown;
}

void HelpViewer::ShowMissingFile(const QString& helpFile, const QString& reason)
{
    m_found = false;
    // The path is HTML-escaped so that its characters show as text, not markup.
    m_browser->setHtml(tr("<h2>Help file not found</h2>"
                          "<p>%1</p>"
                          "<p>The help file ZVKDb.hlp belongs in the program's folder, "
                          "beside the program. Reinstall the program to restore it.</p>")
                           .arg(reason.arg(helpFile.toHtmlEscaped())));
    setWindowTitle(DefaultTitle());
}
