#pragma once

// The windows' log: failures a window deliberately goes on from (it shows
// its own message instead), which are not raised.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUi)
