#pragma once

#include "wizard/ViewInterfaces.h"

#include <QStringList>

// Records what the start-up procedures put on the window.
struct FakeStartupView : IStartupView
{
    QString errMsg;             // the last caption given to the error label
    QStringList errMsgCaptions; // every caption given to it, in order
    QString pathName;           // null until a caption is given
    bool errMsgShown = false;
    bool pathNameShown = false;

    void SetErrMsgCaption(const QString& text) override
    {
        errMsg = text;
        errMsgCaptions << text;
    }
    void ShowErrMsg() override { errMsgShown = true; }
    void SetPathNameCaption(const QString& text) override { pathName = text; }
    void ShowPathName() override { pathNameShown = true; }
};

// Records what the copy does to the progress bar.
struct FakeProgressView : IProgressView
{
    bool visible = false;
    int max = 100; // the bar's design range
    int min = 0;
    int value = 0;
    bool maxSet = false;
    int updates = 0;
    QList<bool> waiting; // each time the run said it waits for the site (true) or works again

    void SetProgressVisible(bool v) override { visible = v; }
    void SetProgressMax(int v) override
    {
        max = v;
        maxSet = true;
    }
    void SetProgressMin(int v) override { min = v; }
    void SetProgressValue(int v) override
    {
        value = v;
        ++updates;
    }
    void ShowWaitingForSite(bool w) override { waiting << w; }
};
