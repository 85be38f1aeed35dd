#pragma once

// What the benchmark programs share: a window that shows nothing, pointing
// the wizard at a site, and the median of a run's figures.

#include "wizard/ViewInterfaces.h"

#include <QString>
#include <vector>

namespace Bench {

// The start-up labels and the progress bar, drawing nothing.
struct NullView : IStartupView, IProgressView
{
    void SetErrMsgCaption(const QString&) override {}
    void ShowErrMsg() override {}
    void SetPathNameCaption(const QString&) override {}
    void ShowPathName() override {}
    void SetProgressVisible(bool) override {}
    void SetProgressMax(int) override {}
    void SetProgressMin(int) override {}
    void SetProgressValue(int) override {}
};

// Stores "localdb path" for the data directory (in the settings home the
// benchmark runs with).
void PointAt(const QString& directory);

double Median(std::vector<double> values);

} // namespace Bench
