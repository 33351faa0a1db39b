#pragma once

#include "app_export.h"

class QLineEdit;

// A phone number field takes what a number is written with (digits, spaces,
// "+", "-" and parentheses), typed or pasted; a letter never gets in, so it
// is never saved as part of a number.
APP_EXPORT void acceptPhoneOnly(QLineEdit *field);
