#pragma once

#include "app_export.h"

#include <QWidget>

// The title of a part of an editor with a count at the right ("Preguntas", "6").
class APP_EXPORT DesktopSectionTitle : public QWidget
{
    Q_OBJECT

public:
    DesktopSectionTitle(const QString &title, const QString &trailingText, QWidget *parent = nullptr);
};
