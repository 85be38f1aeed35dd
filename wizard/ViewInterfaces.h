#pragma once

#include <QString>

// What the start-up and packaging procedures need of the main window. The
// core library knows the window only through these; frmMain implements them.

// The start-up problem labels: lblErrMsg and lblPathName.
class IStartupView
{
public:
    virtual ~IStartupView() = default;
    virtual void SetErrMsgCaption(const QString& text) = 0;
    virtual void ShowErrMsg() = 0;
    virtual void SetPathNameCaption(const QString& text) = 0;
    virtual void ShowPathName() = 0;
};

// The progress bar prgProgress.
class IProgressView
{
public:
    virtual ~IProgressView() = default;
    virtual void SetProgressVisible(bool visible) = 0;
    virtual void SetProgressMax(int value) = 0;
    virtual void SetProgressMin(int value) = 0;
    virtual void SetProgressValue(int value) = 0;
    // Tells the operator that the run waits for the site's database, which
    // another program is writing (true), or that it works again (false).
    virtual void ShowWaitingForSite(bool waiting) { (void)waiting; }
};
