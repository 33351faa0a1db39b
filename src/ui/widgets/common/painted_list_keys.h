#pragma once

#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class FocusRing;
class QWidget;

// The keyboard of a list that paints its own items (a transcript's turns),
// which has no widget an item to take the focus: the list is one Tab stop, Up
// and Down (Home, End, Page Up, Page Down) go from item to item, the item
// reached is scrolled into view and shows the kit's focus ring round it, and
// Enter or Space choose it, as a click on it does. A screen reader hears the
// item reached, as the list's child of that index.
//
// A click does not move the focus onto the list (the therapist may be
// writing beside it); the keyboard reaches it by Tab, or by Down from a
// search field above it (takeFocus()).
class APP_EXPORT PaintedListKeys final : public QObject
{
    Q_OBJECT

public:
    struct Params {
        // How many items the list shows now.
        std::function<int()> count;
        // Where item `index` is drawn, in the list's coordinates; empty when
        // it is not laid out. Asked while painting: it only answers.
        std::function<QRect(int index)> rect;
        // Lays item `index` out exactly before it is scrolled to (a list that
        // estimates the items out of view); nothing when not given.
        std::function<void(int index)> layOut = {};
        // What Enter or Space on item `index` does.
        std::function<void(int index)> choose;
        // The corners of the ring, as the items' own.
        double radius = 12;
    };

    PaintedListKeys(QWidget *list, Params params);
    ~PaintedListKeys() override;

    // The item the keyboard is on; -1 for none.
    int current() const { return _current; }
    // Whether the ring shows now (keyboard focus on an item).
    bool showsRing() const;
    // Gives the list the focus by keyboard, on its first item (from the
    // search field above it).
    void takeFocus();
    // The items changed (a new search): the keyboard starts over at the top.
    void reset();

signals:
    // Up on the first item: the control above the list takes the focus back.
    void leftAtTop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveTo(int index);
    void reveal();
    void announce();
    // The first item in view, else the first.
    int firstInView() const;
    QRect viewRect() const;

    QPointer<QWidget> _list;
    Params _params;
    int _current = -1;
    bool _keyboard = false;
    QPointer<FocusRing> _ring;
};
