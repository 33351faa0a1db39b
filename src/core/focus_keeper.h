#pragma once

#include "app_export.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace core {

// Keeps the keyboard focus where the person works, for the whole program.
//
// Qt hands the focus of a control that is disabled or hidden to the next
// widget of the focus chain, which at the end of a page wraps round to the
// sidebar, and drops it altogether when the control is deleted; Space then
// presses whatever caught it. The keeper watches every focus change: when the
// focused control goes away that way, the focus goes to the nearest control
// of the same scope (a page or an overlay) instead, and back to the control
// when it returns (enabled or shown again, or built anew under the same
// object name) while the person has not moved the focus meanwhile.
//
// Overlays remember where the focus was when they opened (remember()) and
// hand it back when they close (giveBack()).
//
// Where the focus starts: a page that exists to take text (a chat, a note)
// marks its field as its entry (markEntry()), which takes the focus whenever
// it shows, so the person types at once and Space never presses a button.
// Any other page starts on its heading (enterPage()), from which Tab walks
// the page before the sidebar, and Enter presses nothing.
class APP_EXPORT FocusKeeper : public QObject
{
    Q_OBJECT

public:
    // Where the focus was: the control, its scope, its name and its place.
    struct Place {
        QPointer<QWidget> widget;
        QPointer<QWidget> scope;
        QString name;
        // The control shown in its place when it hides (see pairSwitch()).
        QString counterpart;
        // The control's centre in its scope's coordinates.
        QPoint center;
        // Reached by the keyboard (it shows its focus ring).
        bool keyboard = false;
        // A heading, where a page starts: its stand-in is the heading shown
        // in its place, never the nearest button.
        bool heading = false;
    };

    // Starts the keeper for the application (once; later calls do nothing).
    static void install();
    // Marks a page or an overlay: focus that has to move stays inside it.
    static void markScope(QWidget *widget);
    // The scope of `widget`: its nearest marked ancestor, else its window.
    static QWidget *scopeOf(QWidget *widget);

    // Makes `field` the place where typing goes when its page or editor
    // shows: it takes the focus each time it shows, unless the focus is in
    // another text field or in an overlay open over it.
    static void markEntry(QWidget *field);
    // Gives the focus to the entry inside `region` (a page, a pane that shows
    // a conversation); false when it has none that can take it now.
    static bool enter(QWidget *region);
    // Where the focus starts on a page that just opened: its entry, else its
    // first heading, else its first control; nothing moves when the focus is
    // already in one of its text fields or in an overlay. False while the
    // page has nothing to start on yet (its layout is still to be built).
    // Also for one view of a page that shows one at a time (the note being
    // written, then the note).
    static bool enterPage(QWidget *page);
    // Two controls that stand in for each other, one shown at a time ("Ver
    // Mes" and "Volver a la semana"): pressing one hides it and shows the
    // other, which takes the focus, rather than the control nearest to it.
    static void pairSwitch(QWidget *first, QWidget *second);
    // Tab order as the page reads: the controls of `parts` (widgets of one
    // page, in reading order), each part's own in their present order, one
    // part after the other. For parts whose controls are built after the
    // ones that follow them (a day's times after the button below them).
    static void orderParts(const QList<QWidget *> &parts);
    // The same order kept while `page` lives: applied again whenever controls
    // are built anywhere inside it (rows and cards that come with their data,
    // rebuilt after the parts below them), once the page has settled. `parts`
    // names the page's parts as they are at that moment, in reading order.
    static void keepOrder(QWidget *page, std::function<QList<QWidget *>()> parts);
    // A control whose key ends or throws away the person's work (a
    // recording's "Minimizar" and "Finalizar"): the focus reaches it only by
    // the person's own move (Tab, a click), never handed to it when another
    // control goes away or the page changes its layout.
    static void markOnlyByHand(QWidget *control);
    // Shows `next` in `stack` in place of the layout of the page shown now
    // (the window narrowed or widened past a breakpoint). Focus that was in
    // the old layout goes to the control of the same name in the new one,
    // else to where it last stood there, else to the new layout's heading,
    // its entry or its first control: never to a control marked only by
    // hand, where a key would end the person's work.
    static void showInstead(QStackedLayout *stack, QWidget *next);
    // The control that stands for `widget` now: itself while it is shown;
    // when a switch of layouts hid it while an overlay opened from it held
    // the focus (a date picker over its field), its counterpart in the
    // layout shown instead, to which the focus goes back when the overlay
    // closes.
    static QWidget *shownFor(QWidget *widget);
    // Puts the focus on `page` itself, a page with no heading and no control.
    static void focusRegion(QWidget *page);
    // Whether typing goes into `widget` (an editable text field).
    static bool takesText(const QWidget *widget);

    static Place remember(QWidget *focused);
    // Focuses the remembered control, its rebuilt twin or the nearest control
    // of its scope; false when none of them can take the focus.
    static bool giveBack(const Place &place);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusKeeper(QObject *parent);

    void focusChanged(QWidget *old, QWidget *now);
    void settleLater();
    void settle();
    void comeBack();
    void watchFor(const Place &displaced, QWidget *fallback);
    void stopWatching();
    static QWidget *twinOf(const Place &place);
    static QWidget *nearestIn(const Place &place);
    // What takes the focus in place of a lost control: its rebuilt twin, else
    // the nearest control of its scope; nullptr when neither exists.
    static QWidget *standIn(const Place &place);
    static bool usable(const QWidget *widget);
    static bool onlyByHand(const QWidget *widget);
    // Where focus that was at `place` goes in `layout`, shown in place of
    // the layout it was in; `lastThere` held it when `layout` last showed.
    static QWidget *landingIn(QWidget *layout, const Place &place, QWidget *lastThere);
    static QWidget *entryIn(QWidget *region);
    // The first heading shown in `scope` (not in an overlay over it, nor in
    // one over the page it is part of).
    static QWidget *headingIn(QWidget *scope);
    // Whether the focus may move to `target` without taking it from where
    // the person works: not out of another text field nor out of an overlay.
    static bool mayTake(QWidget *target);
    static void focus(QWidget *widget, bool keyboard);

    Place _current;
    // The control the person last moved the focus to (a click, Tab), as
    // against one the focus fell on when its control went away.
    QPointer<QWidget> _chosen;
    // A control that lost the focus against the person's will, while the
    // focus waits on `_fallback` for it to come back.
    Place _displaced;
    QPointer<QWidget> _fallback;
    bool _settlePending = false;
    bool _filtering = false;
    bool _comeBackPending = false;
    static bool s_moving;
};

} // namespace core
