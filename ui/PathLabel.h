#pragma once

#include <QLabel>

// A label for a path. Its plain text breaks at any character, not only at
// blanks, so that a long path without blanks shows whole on as many lines as
// it needs; heightForWidth() tells how tall that is. Its context menu copies
// the whole text.
class PathLabel : public QLabel
{
public:
    explicit PathLabel(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Room for the text inside a label of the given width.
    int textWidth(int width) const;
    int extraHeight() const;
};
