#pragma once

// The wizard's log: failures the procedures deliberately go on from (a
// best-effort removal or permission change, a package whose rows cannot be
// counted), which are not raised.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWizard)
