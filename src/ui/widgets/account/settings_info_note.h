#pragma once

#include "app_export.h"

#include <QWidget>

// A light, thinly bordered box with an information icon and a short text.
class APP_EXPORT SettingsInfoNote : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsInfoNote(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
