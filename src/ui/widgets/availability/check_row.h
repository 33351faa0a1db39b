#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QString>

#include <functional>

// One row of a list of choices: a leading checkbox in the primary colour and
// its label. Tapping the row (or Space/Enter) calls the action; the row shows
// the value it was last given and speaks as a checkbox.
class APP_EXPORT CheckRow : public TapSurface
{
    Q_OBJECT

public:
    static constexpr int kHeight = 44;

    CheckRow(const QString &label, bool checked, std::function<void()> onTap, QWidget *parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return _checked; }
    const QString &label() const { return _label; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    bool _checked = false;
};
