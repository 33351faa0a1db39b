#pragma once

#include "app_export.h"

#include <QObject>
#include <QPainterPath>
#include <QPointer>

class FocusRing;
class QLabel;

// The kit's focus ring round the link of a label's text that Tab reached (a
// cited passage of an answer), in place of Qt's thin box: round the link's
// words and whatever else of the line leads to the same address (the
// passage's icon), clear of their letters, with the kit's corners. Qt's own
// mark is turned off. Given to the label at its making; it lives as long as
// the label.
class APP_EXPORT LinkFocusRing final : public QObject
{
    Q_OBJECT

public:
    static constexpr double kRadius = 6;

    explicit LinkFocusRing(QLabel *label);
    ~LinkFocusRing() override;

    // The link reached, in the label's coordinates: one box a line it runs
    // on; empty when no link has the focus.
    QPainterPath shape() const;
    // Whether the ring shows now: a link reached by keyboard.
    bool wanted() const;
    // Places the ring round the link reached now.
    void follow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followLater();

    QPointer<QLabel> _label;
    QPointer<FocusRing> _ring;
};
