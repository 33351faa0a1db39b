/*
 * Declares a tag whose params are fixed at construction and whose unset colours are resolved on
 * painting.
 */
#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"

#include <QWidget>

#include <optional>

// A short upper-case tag after a tile's title ("PREDETERMINADO", "PÚBLICO").
class APP_EXPORT DesktopTag : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        std::optional<ThemeColor> textColor;
        std::optional<ThemeColor> backgroundColor;
        // Unset means no border at all, while the other two colours fall back to palette roles.
        std::optional<ThemeColor> borderColor;
    };

    explicit DesktopTag(Params params, QWidget *parent = nullptr);

    const Params &params() const { return _params; }
    // Can be longer than the label, as "ß" becomes "SS"; measure this text, not the label.
    QString displayText() const { return _params.label.toUpper(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
