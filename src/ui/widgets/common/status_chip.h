#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/widgets/common/status_chip_tone.h"

#include <QWidget>

class QPainter;

// A small upper-case label on a tinted rounded box, for states such as
// "PENDIENTE" or "CONFIRMADO". Not interactive.
class APP_EXPORT StatusChip : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        AppIcon icon;
        StatusChipTone tone = StatusChipTone::neutral;
    };

    explicit StatusChip(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    void setLabel(const QString &label);
    void setTone(StatusChipTone tone);
    // The text as shown (upper case).
    QString shownText() const;
    // The label as the chip writes it: in capitals, except the "x" of a
    // multiplier ("1x", "1,5x"), which is a sign and reads as the buttons
    // beside it write it.
    static QString shownLabel(const QString &label);

    QSize sizeHint() const override;

    // The size and the look of a chip, for elements that draw one among
    // their own content instead of holding a widget per chip.
    static QSize sizeFor(const Params &params);
    static void paintChip(QPainter &painter, const QRectF &box, const Params &params);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    Params _params;
};
