#pragma once

#include "app_export.h"

class QLineEdit;
class TextController;

// Keeps a field and the screen's text controller in step both ways, so the
// two layouts of the sign-in screen share what was typed.
APP_EXPORT void bindLoginField(QLineEdit *field, TextController *controller);
