#pragma once

#include <QDialog>

class InputDropper;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// Copying an earlier package again: the packages of the archive, newest
// first, and the floppy panel's verified copy for the one selected. Nothing
// in the archive is written; the main window stays as it was.
class frmEarlierPackages : public QDialog
{
    Q_OBJECT
public:
    // Lists the packages of the archive directory repository.
    explicit frmEarlierPackages(const QString& repository, QWidget* parent = nullptr);
    ~frmEarlierPackages() override;

    // Event handlers.
    void cmdCopy_Click();
    void cmdClose_Click();
    void lstPackages_SelectionChanged();

    // The path of the selected package; empty when none is.
    QString SelectedPackagePath() const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void fillList(const QString& repository);
    // The encryption notice, and Copy offered only when there is a package
    // to copy and the copy can be encrypted as it must be; with tell, a key
    // file that cannot be used gets a message box.
    void showEncryption(bool tell);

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
