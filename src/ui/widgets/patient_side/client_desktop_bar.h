#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class ClientCentredBand;

// The header bar of the patient desktop pages: the surface colour with a
// hairline along its bottom, its row in the same centred band as the page
// content (32 inside at the sides, 14 at the top and bottom). The row has a
// leading slot (the brand mark when none is given), an optional middle element
// at its natural width and a trailing slot, 16 apart; the two outer slots
// share the free width equally, so the middle element stays centred.
class APP_EXPORT ClientDesktopBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSlotGap = 16;
    static constexpr int kSidePadding = 32;
    static constexpr int kVerticalPadding = 14;

    struct Params {
        QWidget *leading = nullptr;
        QWidget *middle = nullptr;
        QWidget *trailing = nullptr;
    };

    explicit ClientDesktopBar(Params params, QWidget *parent = nullptr);

    // The leading element, or the brand mark shown in its place.
    QWidget *leading() const { return _leading; }
    QWidget *middle() const { return _middle; }
    QWidget *trailing() const { return _trailing; }
    // The bar's row (the leading, middle and trailing slots).
    QWidget *row() const { return _row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> _leading;
    QPointer<QWidget> _middle;
    QPointer<QWidget> _trailing;
    QWidget *_row;
};
