#pragma once

#include "app_export.h"

#include <QString>

namespace ui {

// The same text with the spaces inside its brackets made unbreakable: a
// bracket such as "(Hora del terapeuta · UTC−3)" wraps as a whole, the line
// breaking before it, never inside it.
APP_EXPORT QString keepBracketsWhole(QString text);

} // namespace ui
