#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// Options, Drives: the removable media the disk service sees, what drive
// letters A and B stand for now, and the choice of what they stand for: a
// medium (kept as its file system's UUID), a directory, or the default. The
// list follows media being plugged in and pulled out.
class frmDrives : public QDialog
{
    Q_OBJECT
public:
    explicit frmDrives(QWidget* parent = nullptr);
    ~frmDrives() override;

    // Event handlers.
    void cmdUseMedium_Click();
    void cmdUseDirectory_Click();
    void cmdUseDefault_Click();
    void lstMedia_SelectionChanged();

    // Ties the chosen letter to directory (what cmdUseDirectory_Click does
    // with the directory the operator picks).
    void UseDirectory(const QString& directory);

    // The list and the lines for A and B, as the system stands now.
    void Refresh();

private:
    QChar chosenLetter() const;
    void save(const QString& value);

    QLabel* lblMedia = nullptr;
    QTreeWidget* lstMedia = nullptr;
    QLabel* lblNoMedia = nullptr;
    QLabel* lblDriveA = nullptr;
    QLabel* lblDriveB = nullptr;
    QLabel* lblLetter = nullptr;
    QComboBox* cboLetter = nullptr;
    QPushButton* cmdUseMedium = nullptr;
    QPushButton* cmdUseDirectory = nullptr;
    QPushButton* cmdUseDefault = nullptr;
    QPushButton* cmdClose = nullptr;
};
