#pragma once

// Steps of a wizard start, run the way the window runs them.

#include <QString>

// LocateDataFiles, PrepareDatabases and SelectNewRecords; false when a
// start-up problem stopped it or there is nothing new.
bool StartWizard();

// The fixed day the tests package on: Saturday 5 December 2026, 14:30:15.
void FixClockOnPackagingDay();
