/*
 * Defines the wizard's logging category; debug messages are off unless enabled.
 */
#include "wizard/WizardLog.h"

Q_LOGGING_CATEGORY(lcWizard, "qtm.wizard", QtInfoMsg)
