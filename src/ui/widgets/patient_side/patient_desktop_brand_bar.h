#pragma once

#include "app_export.h"
#include "ui/widgets/patient_side/client_desktop_bar.h"

#include <functional>

// The header bar of the desktop intake pages. With a back action or a label,
// its leading row holds the back button ("nav-back", tooltip "Volver"; only
// with an action), the brand mark and the label (muted, one line); with
// neither, the bar's own brand mark. At the right the privacy mark in the
// primary colour.
class APP_EXPORT PatientDesktopBrandBar : public ClientDesktopBar
{
    Q_OBJECT

public:
    explicit PatientDesktopBrandBar(std::function<void()> onBack = {}, const QString &label = QString(),
                                    QWidget *parent = nullptr);

private:
    static QWidget *leadingRow(const std::function<void()> &onBack, const QString &label);
    static QWidget *privacyMark();
};
