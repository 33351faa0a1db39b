#pragma once

#include "app_export.h"
#include "ui/widgets/common/text_line.h"

// The title of a card on a patient desktop page, announced as a heading.
class APP_EXPORT ClientCardTitle : public TextLine
{
    Q_OBJECT

public:
    explicit ClientCardTitle(const QString &text, QWidget *parent = nullptr);
};
