/*
 * Runs the wizard's three start steps in order with a fake start-up view, stopping early when the
 * data files are not found. Also fixes the clock on one day.
 */
#include "WizardRun.h"

#include "FakeStartupView.h"
#include "MockPlatform.h"
#include "wizard/mdlDatabase.h"

bool StartWizard(mdlGlobal& state)
{
    FakeStartupView view;
    if (!mdlDatabase::LocateDataFiles(state, view))
        return false;
    mdlDatabase::PrepareDatabases(state);
    return mdlDatabase::SelectNewRecords(state);
}

void FixClockOnPackagingDay()
{
    Clock::setSource([] { return QDateTime(QDate(2026, 12, 5), QTime(14, 30, 15)); });
}
