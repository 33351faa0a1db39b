#pragma once

#include "app_export.h"
#include "core/async.h"
#include "ui/widgets/common/tap_surface.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

// Opens the 24-hour time picker over the window, starting at `minutes`, and
// answers the picked time of day; nullopt when the therapist dismisses it or
// there is no window to show it in.
APP_EXPORT core::Task<std::optional<int>> showAppTimePicker(int minutes);

// One time of day with its label: the label, then a 52-high box with the time
// as "HH:MM" and, when there is an error, the error text below it. Tapping the
// box opens the time picker; a picked time goes to `onChanged`. The field
// keeps no value of its own: its owner passes the current one in setParams.
class APP_EXPORT AppTimeField : public TapSurface
{
    Q_OBJECT

public:
    static constexpr int kBoxHeight = 52;
    static constexpr int kLabelGap = 8;
    static constexpr int kErrorGap = 4;
    static constexpr double kRadius = 10;
    static constexpr int kInset = 16;

    struct Params {
        QString label;
        int value = 0;
        std::function<void(int)> onChanged;
        std::optional<QString> error;
    };

    explicit AppTimeField(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }

    QRectF boxRect() const;
    double borderWidth() const { return _params.error ? 1.5 : 1.0; }
    QColor borderColor() const;
    QString valueText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(120, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    core::Task<> pick();
    int labelHeight() const;
    int errorHeight() const;

    Params _params;
};
