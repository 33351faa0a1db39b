#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The chevron of a card that folds open: it points down while closed and
// turns half a turn as the card opens, in kTurnMs. Clicks go through it to
// the header it sits in.
class APP_EXPORT TurningChevron : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTurnMs = 150;

    // A square of `size` px, the icon drawn at that size.
    explicit TurningChevron(int size, QWidget *parent = nullptr);

    // Turns towards open or closed; at once when `animate` is false or motion
    // is reduced. A turn under way is stopped and starts again from where it is.
    void setOpen(bool open, bool animate);
    // 0 closed … 1 open, between while turning.
    double turn() const { return _turn; }

signals:
    // Every step of the turn, for an owner that paints with it.
    void turned(double turn);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setTurn(double turn);

    int _size;
    double _turn = 0;
    QPointer<QVariantAnimation> _animation;
};
