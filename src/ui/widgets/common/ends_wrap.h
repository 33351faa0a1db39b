#pragma once

#include "app_export.h"
#include "ui/widgets/common/responsive_box.h"

#include <QPointer>

// Two parts on one line pushed to its two ends (the leading one taking the
// rest of the width), or the trailing one below the leading one when both do
// not fit side by side at their natural widths.
class APP_EXPORT EndsWrap : public ResponsiveBox
{
    Q_OBJECT

public:
    // Both taken over; either may be null.
    EndsWrap(QWidget *leading, QWidget *trailing, int spacing = 12, QWidget *parent = nullptr);

    QWidget *leading() const { return _leading; }
    QWidget *trailing() const { return _trailing; }
    bool sideBySideAt(int width) const;

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override;

private:
    QPointer<QWidget> _leading;
    QPointer<QWidget> _trailing;
    int _spacing;
};
