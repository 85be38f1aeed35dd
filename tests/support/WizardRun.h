#pragma once

// Steps of a wizard start, run the way the window runs them.

#include <QString>

class mdlGlobal;

// LocateDataFiles, PrepareDatabases and SelectNewRecords on state; false
// when a start-up problem stopped it or there is nothing new.
bool StartWizard(mdlGlobal& state);

// The fixed day the tests package on: Saturday 5 December 2026, 14:30:15.
void FixClockOnPackagingDay();
