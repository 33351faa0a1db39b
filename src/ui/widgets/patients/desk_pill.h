#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>
#include <optional>

// A stadium-shaped filter button of the desktop patient list: its label and,
// when given, " · " and a count.
class APP_EXPORT DeskPill : public TapSurface
{
    Q_OBJECT

public:
    static constexpr int kHeight = 34;

    DeskPill(const QString &label, bool selected, std::function<void()> onTap, std::optional<int> count = {},
             QWidget *parent = nullptr);

    void setState(bool selected, std::optional<int> count);
    bool isSelected() const { return _selected; }
    // The text as drawn: "Todos · 24".
    QString displayText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    bool _selected;
    std::optional<int> _count;
};
