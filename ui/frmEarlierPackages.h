#pragma once

#include "wizard/EarlierPackages.h"

#include <QDialog>
#include <QList>
#include <atomic>
#include <thread>

class InputDropper;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// Copying an earlier package again: the packages of the archive, newest
// first, and the floppy panel's verified copy for the one selected. Nothing
// in the archive is written; the main window stays as it was.
//
// The window opens at once, however large the archive: the names are listed
// from the event loop once it shows, then a thread of its own reads each
// package (its counts, whether it can be read at all, whether its log row
// was written) and the rows fill in while the operator works.
class frmEarlierPackages : public QDialog
{
    Q_OBJECT
public:
    // Lists the packages of the archive directory repository. A copy makes
    // its work files in workDirectory (the site's temp directory; the
    // system's when empty).
    frmEarlierPackages(const QString& repository, const QString& workDirectory,
                       QWidget* parent = nullptr);
    ~frmEarlierPackages() override;

    // Event handlers.
    void cmdCopy_Click();
    void cmdClose_Click();
    void lstPackages_SelectionChanged();

    // True until every package has been listed and read.
    bool Filling() const { return m_filling; }

signals:
    // Every package has been listed and read.
    void listFilled();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void startReading();
    void namesListed(const QList<mdlDatabase::EarlierPackage>& packages);
    void addRows(int from);
    void finishIfDone();
    void packageRead(int index, const mdlDatabase::EarlierPackage& package);
    void readingDone();
    void showRow(int index);
    void stopReading();

    // The encryption notice, and Copy offered only when there is a package
    // to copy and the copy can be encrypted as it must be; with tell, a key
    // file that cannot be used gets a message box.
    void showEncryption(bool tell);
    // Copy offered only when there is a package and the copy can be
    // encrypted as it must be.
    void updateCopyEnabled();

    QString m_repository;
    QString m_workDirectory;
    QList<mdlDatabase::EarlierPackage> m_packages; // in the list's order
    bool m_filling = true;
    bool m_readingDone = false; // every package has been read
    int m_rowsShown = 0;        // packages with a row in the list
    std::atomic<bool> m_cancel{false};
    std::thread m_reader;
    bool m_encryptionUsable = false;

    QLabel* lblPackages = nullptr;
    QTreeWidget* lstPackages = nullptr;
    QLabel* lblNoPackages = nullptr;
    QLabel* lblEncryption = nullptr;
    QLabel* lblLetterPrompt = nullptr;
    QLineEdit* txtDriveLetter = nullptr;
    QLabel* lblFloppyErase = nullptr;
    QLabel* lblCopyMsg = nullptr;
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdClose = nullptr;

    InputDropper* m_inputDropper = nullptr;
    bool m_running = false; // a copy is under way
};
