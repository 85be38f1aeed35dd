/*
 * Defines lcUi under qtm.ui, with debug messages off unless logging rules enable them.
 */
#include "ui/UiLog.h"

Q_LOGGING_CATEGORY(lcUi, "qtm.ui", QtInfoMsg)
