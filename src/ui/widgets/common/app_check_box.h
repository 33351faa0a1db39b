#pragma once

#include "app_export.h"

#include <QCheckBox>

// The kit's checkbox, a QCheckBox in the theme's look: a 20 px square with
// corner radius 6 and a 2 px `borderStrong` outline; checked, filled with
// `primary` and a check mark in `onPrimary`. Keyboard focus draws the kit's
// ring (2 px in `text`, 2 px outside the square). A text, when given, follows
// the square in the desktop body style. Signals and keys are QCheckBox's own.
class APP_EXPORT AppCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    static constexpr int kBox = 20;
    static constexpr double kRadius = 6;
    static constexpr int kMargin = 4; // room for the focus ring around the square
    static constexpr int kTextGap = 8;

    explicit AppCheckBox(QWidget *parent = nullptr);
    explicit AppCheckBox(const QString &text, QWidget *parent = nullptr);

    // Whether the ring shows now (keyboard focus).
    bool showsFocusRing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool _keyboardFocus = false;
};
