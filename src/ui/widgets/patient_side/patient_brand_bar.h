#pragma once

#include "app_export.h"

#include <QWidget>

// The brand header of the compact intake pages: "Halvora" in the display face
// in the primary colour, and at the right the privacy mark (a lock and
// "Privado", muted). 48 high.
class APP_EXPORT PatientBrandBar : public QWidget
{
    Q_OBJECT

public:
    explicit PatientBrandBar(QWidget *parent = nullptr);
};
