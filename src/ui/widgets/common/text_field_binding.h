#pragma once

#include "app_export.h"

class QLineEdit;
class TextController;

// Keeps a field and a view model's text controller in step both ways, so
// two layouts of one screen share what was typed.
APP_EXPORT void bindTextField(QLineEdit *field, TextController *controller);
