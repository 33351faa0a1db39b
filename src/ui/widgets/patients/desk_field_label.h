#pragma once

#include "app_export.h"
#include "ui/widgets/common/text_line.h"

// The caption above a field of the desktop patient screens.
class APP_EXPORT DeskFieldLabel : public TextLine
{
    Q_OBJECT

public:
    explicit DeskFieldLabel(const QString &text, QWidget *parent = nullptr);
};
