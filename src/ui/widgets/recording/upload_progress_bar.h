#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;
class TextLine;

// How far an upload got: a rounded bar (moving while the share is unknown)
// with its label and, when there is a share, the percentage under it. The
// bar glides to a new share over 400 ms. Assistive technology hears the
// label as the bar's name and the percentage as its value.
class APP_EXPORT UploadProgressBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBarHeight = 8;
    static constexpr int kGap = 8;
    static constexpr int kAnimationMs = 400;

    struct Params {
        // 0 to 1; none: indeterminate.
        std::optional<double> value;
        ThemeColor color = PaletteRole::primary;
        QString label;
    };

    explicit UploadProgressBar(Params params, QWidget *parent = nullptr);
    ~UploadProgressBar() override;

    void setParams(Params params);
    const Params &params() const { return _params; }

    bool isIndeterminate() const { return !_params.value.has_value(); }
    // The value clamped to 0..1 (0 when indeterminate).
    double targetValue() const;
    // The share drawn now (moves towards the target while animating).
    double shownValue() const { return _shown; }
    // "33%", or empty when indeterminate.
    QString percentText() const;
    QWidget *bar() const;

    // The percentage of a value: times 100, rounded, clamped to 0..100.
    static QString percentFor(double value);

private:
    class Bar;
    void applyParams(bool first);

    Params _params;
    Bar *_bar;
    TextLine *_label;
    TextLine *_percent;
    QVariantAnimation *_animation;
    double _shown = 0;
    bool _hasShownValue = false;
};
