#pragma once

#include "app_export.h"
#include "ui/widgets/common/responsive_box.h"

// Two columns side by side, sharing the width by their flexes and aligned to
// their tops, when the width holds both minimum widths and the gap; otherwise
// the first above the second, both at full width.
class APP_EXPORT DesktopColumns : public ResponsiveBox
{
    Q_OBJECT

public:
    struct Params {
        // Both taken over.
        QWidget *first = nullptr;
        QWidget *second = nullptr;
        int firstFlex = 1;
        int secondFlex = 1;
        double firstMinWidth = 0;
        double secondMinWidth = 0;
        double gap = 24;
    };

    explicit DesktopColumns(Params params, QWidget *parent = nullptr);

    const Params &params() const { return _params; }
    QWidget *first() const { return _first; }
    QWidget *second() const { return _second; }
    bool sideBySideAt(double width) const;

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override;

private:
    Params _params;
    QPointer<QWidget> _first;
    QPointer<QWidget> _second;
};
