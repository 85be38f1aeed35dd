#pragma once

// The program's entry: shows the main window and returns when it is gone.
int Main();
