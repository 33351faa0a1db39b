#pragma once

#include "app_export.h"

#include <QAccessible>
#include <QRect>
#include <QString>

// What a widget that draws its own text hands a screen reader. A widget that
// paints text (no QLabel a reader could ask) mixes this in: its accessible
// interface then reads what it draws, through its name and the text
// interface, and offers each part a reader moves through on its own (a turn
// of a transcript) as a child with the part's name and text.
class APP_EXPORT PaintedText
{
public:
    // A piece of the drawn text read on its own.
    struct Part {
        QString name; // what a reader announces first ("Lucía, 00:12")
        QString text; // the drawn text of the piece
        QRect rect;   // where it is drawn, in the widget; empty when not laid out
    };

    PaintedText();
    virtual ~PaintedText();
    PaintedText(const PaintedText &) = delete;
    PaintedText &operator=(const PaintedText &) = delete;

    // The text as drawn, in reading order (what a sighted person reads).
    virtual QString paintedText() const = 0;
    // Static text unless the widget says otherwise (a heading).
    virtual QAccessible::Role paintedRole() const { return QAccessible::StaticText; }
    // Drawn for the eye only (initials beside the name they stand for): a
    // reader passes over it.
    virtual bool decorative() const { return false; }
    // The parts read one by one; none by default.
    virtual int paintedPartCount() const { return 0; }
    virtual Part paintedPart(int index) const;

    // The text of `widget` as a reader hears it: what it draws when it draws
    // its own text, else empty.
    static QString of(const QObject *widget);
};
