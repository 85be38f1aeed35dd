#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

// The help window: a rich-text browser on the help file, a window of its own
// that belongs to its owner (it closes and goes away with it).
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* owner);

    // Loads helpFile and shows its contents page (the top of the file), or a
    // page that says the file is missing; then shows and raises the window.
    void ShowContents(const QString& helpFile);

    QTextBrowser* Browser() const { return m_browser; }
    QString HelpFile() const { return m_helpFile; }
    // True when the last request found the file.
    bool FileFound() const { return m_found; }
    int TimesShown() const { return m_timesShown; }

private:
    void ShowMissingFile(const QString& helpFile, const QString& reason);

    QTextBrowser* m_browser;
    QString m_helpFile;
    bool m_found = false;
    int m_timesShown = 0;
};
