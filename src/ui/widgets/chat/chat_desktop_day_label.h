#pragma once

#include "app_export.h"
#include "ui/widgets/common/text_line.h"

// The day over the first message of a day in the desktop thread ("Hoy",
// "Ayer", "Lunes", "5 de enero"): centred, small and strong, muted.
class APP_EXPORT ChatDesktopDayLabel : public TextLine
{
    Q_OBJECT

public:
    explicit ChatDesktopDayLabel(const QString &label, QWidget *parent = nullptr);
};
