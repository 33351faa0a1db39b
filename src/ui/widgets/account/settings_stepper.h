#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

class TapSurface;

// A bordered box with a minus button, the value and a plus button. A button
// without its action is drawn at 40 % and does nothing. For accessibility it
// is one element with the label and the value text.
class APP_EXPORT SettingsStepper : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString valueText;
        std::function<void()> onDecrement;
        std::function<void()> onIncrement;
        QString label;
    };

    explicit SettingsStepper(Params params, QWidget *parent = nullptr);

    TapSurface *minusButton() const { return _minus; }
    TapSurface *plusButton() const { return _plus; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TapSurface *_minus;
    TapSurface *_plus;
};
