#include "WizardRun.h"

#include "FakeStartupView.h"
#include "MockPlatform.h"
#include "wizard/mdlDatabase.h"

bool StartWizard()
{
    FakeStartupView view;
    if (!mdlDatabase::LocateDataFiles(view))
        return false;
    mdlDatabase::PrepareDatabases();
    return mdlDatabase::SelectNewRecords();
}

void FixClockOnPackagingDay()
{
    Clock::setSource([] { return QDateTime(QDate(2026, 12, 5), QTime(14, 30, 15)); });
}
