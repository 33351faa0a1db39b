#pragma once

#include "app_export.h"

#include <QWidget>

// What the editor side shows while nothing is selected: an empty card.
class APP_EXPORT DesktopEditorPlaceholder : public QWidget
{
    Q_OBJECT

public:
    explicit DesktopEditorPlaceholder(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
