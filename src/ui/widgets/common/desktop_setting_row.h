#pragma once

#include "app_export.h"

#include <QWidget>

// A setting of a desktop editor between two hairlines: title and explanation,
// with its control (usually a switch) at the right.
class APP_EXPORT DesktopSettingRow : public QWidget
{
    Q_OBJECT

public:
    // The trailing control is taken over.
    DesktopSettingRow(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
