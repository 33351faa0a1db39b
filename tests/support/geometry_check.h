#pragma once

// Geometry and screenshot checks for whole screens.
//
// Usage: build the screen, give it a size with `showScreen(page, size)` (or
// show it yourself), then `QVERIFY_GEOMETRY(page)`: it walks every visible
// widget and fails, naming each widget by its objectName (else its class and
// text) and the numbers, when a text, field or button is shorter than its
// height for its width (or than its smallest size when it has none), a
// container is shorter than the least its layout needs at its width, a widget
// sticks out of its parent, or overlaps a sibling of the same layout.
// `checkGeometry(page)` returns the same faults as readable lines, empty when
// the page is sound. Three more checks for what moves under the eye and the
// pointer: `QVERIFY_KEEPS_PLACE_WITH_SCROLL_BAR(page)` fails when a scroll bar
// coming or going moves the page's texts, fields or buttons sideways;
// `movesDuringFaults(control, change, what)` lists a control that moves while
// something else changes (results under a search field); and
// `movesWhenChosenFaults(control)` clicks a control and lists it when it is
// no longer where it was, or no longer under the pointer. For pictures: `ScreenTheme theme(ScreenTheme::dark)`
// installs the theme (before the screen is built, since some elements read
// colours when they are made), and `saveScreen(page, name)` writes
// build/screenshots/<name>.png. A new screen's test adds one data-driven slot
// that runs at every size every screen is tried at (839, 840 and 1040 x 800,
// 1280 x 800, 1440 x 900) in both themes:
//
//     void everySize_data() { testing_support::addScreenRows(); }
//     void everySize()
//     {
//         QFETCH(QSize, size);
//         QFETCH(bool, dark);
//         testing_support::ScreenTheme theme(dark);
//         MyScreen screen;                       // built under the theme
//         testing_support::showScreen(&screen.window, size);
//         QVERIFY_GEOMETRY(&screen.window);
//         QVERIFY(!testing_support::saveScreen(&screen.window,
//                     testing_support::screenName("my-screen", size, dark)).isEmpty());
//     }

#include "fakes/fake_system_theme.h"
#include "support/screenshots.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QHash>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>

namespace testing_support {

// The sizes every screen is looked at: one below and one at the desktop
// threshold, the first wide one, the program's default window and a large one.
inline QList<QSize> screenSizes()
{
    return {QSize(839, 800), QSize(840, 800), QSize(1040, 800), QSize(1280, 800), QSize(1440, 900)};
}

inline QString sizeName(const QSize &size)
{
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

// A rectangle as a fault tells it: "120x40 at (8,16)".
inline QString rectText(const QRect &r)
{
    return QStringLiteral("%1x%2 at (%3,%4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// How a widget is named in a fault: objectName, else class and the start of
// its text, with the objectName of the nearest named ancestor.
inline QString describeWidget(const QWidget *widget)
{
    QString name = widget->objectName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(widget->metaObject()->className());
        QString text;
        if (auto *line = qobject_cast<const TextLine *>(widget))
            text = line->text();
        else if (auto *label = qobject_cast<const QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            text = button->text();
        else if (!widget->accessibleName().isEmpty())
            text = widget->accessibleName();
        if (!text.isEmpty())
            name += QStringLiteral(" \"") + (text.size() > 40 ? text.left(40) + QStringLiteral("…") : text)
                + QLatin1Char('"');
        for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_"))) {
                name += QStringLiteral(" in ") + up->objectName();
                break;
            }
        }
    }
    return name;
}

namespace detail {

// Texts, fields and buttons: what a person reads or presses.
inline bool isContent(const QWidget *widget)
{
    return qobject_cast<const TextLine *>(widget) || qobject_cast<const QLabel *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractButton *>(widget)
        || qobject_cast<const TapSurface *>(widget);
}

// Placed by a layout of its parent (overlays, covers and scroll contents are
// placed by hand and may cover their siblings).
inline bool isLaidOut(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget *>(widget)) >= 0;
}

// Parts of Qt's own composite widgets (scroll bars, viewports, line-edit
// buttons) are not the screen's.
inline bool isQtInternal(const QWidget *widget)
{
    return widget->objectName().startsWith(QLatin1String("qt_"))
        || qobject_cast<const QAbstractScrollArea *>(widget->parentWidget())
        || qobject_cast<const QLineEdit *>(widget->parentWidget());
}

} // namespace detail

// Every fault of the page's visible widgets, one readable line each; empty
// when the page is sound.
inline QStringList checkGeometry(QWidget *page)
{
    QStringList faults;
    QCoreApplication::processEvents();
    const QList<QWidget *> widgets = page->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisibleTo(page) || detail::isQtInternal(widget) || widget->isWindow())
            continue;
        const QRect box = widget->geometry();
        const bool content = detail::isContent(widget);

        // Tall enough for its width: a text or a box that wraps needs its
        // height for its width; a container needs the least height its layout
        // can give its children at that width (stretchable parts shrunk).
        if (content || widget->hasHeightForWidth() || widget->layout()) {
            int needed = -1;
            QString rule;
            if (QLayout *layout = widget->layout()) {
                needed = layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(widget->width())
                                                     : layout->totalMinimumSize().height();
                rule = QStringLiteral("the least height its layout needs at width %1").arg(widget->width());
            } else if (widget->hasHeightForWidth()) {
                needed = widget->heightForWidth(widget->width());
                rule = QStringLiteral("its height for width %1").arg(widget->width());
            } else if (content && widget->minimumSizeHint().isValid()) {
                needed = widget->minimumSizeHint().height();
                rule = QStringLiteral("its smallest height");
            }
            if (needed > 0 && widget->height() < needed)
                faults << QStringLiteral("%1: %2 px high, shorter than %3 (%4 px)")
                              .arg(describeWidget(widget))
                              .arg(widget->height())
                              .arg(rule)
                              .arg(needed);
        }
        // Wide enough for a button's label.
        if ((qobject_cast<QAbstractButton *>(widget) || qobject_cast<TapSurface *>(widget))
            && widget->minimumSizeHint().isValid() && widget->width() < widget->minimumSizeHint().width())
            faults << QStringLiteral("%1: %2 px wide, narrower than its smallest width (%3 px)")
                          .arg(describeWidget(widget))
                          .arg(widget->width())
                          .arg(widget->minimumSizeHint().width());

        if (!detail::isLaidOut(widget))
            continue;
        // Inside its parent.
        const QWidget *parent = widget->parentWidget();
        if (!parent->rect().contains(box))
            faults << QStringLiteral("%1: %2 sticks out of its parent %3 (%4x%5)")
                          .arg(describeWidget(widget), rectText(box), describeWidget(parent))
                          .arg(parent->width())
                          .arg(parent->height());
        // Clear of the siblings placed by the same layout (each pair once).
        for (QObject *object : parent->children()) {
            auto *sibling = qobject_cast<QWidget *>(object);
            if (!sibling || sibling == widget || !sibling->isVisibleTo(page) || !detail::isLaidOut(sibling)
                || sibling->isWindow() || widgets.indexOf(sibling) < widgets.indexOf(widget))
                continue;
            const QRect overlap = box.intersected(sibling->geometry());
            if (!overlap.isEmpty())
                faults << QStringLiteral("%1 (%2) overlaps %3 (%4) by %5x%6")
                              .arg(describeWidget(widget), rectText(box), describeWidget(sibling),
                                   rectText(sibling->geometry()))
                              .arg(overlap.width())
                              .arg(overlap.height());
        }
    }
    return faults;
}

// The page's faults once its layout has settled: a page whose content just
// changed (a reply arrived, a card unfolded) takes a few event passes to lay
// itself out, more on a busy machine, so faults are looked at again for up to
// `timeoutMs` and only the ones that stay are returned.
inline QStringList settledGeometryFaults(QWidget *page, int timeoutMs = 3000)
{
    QStringList faults = checkGeometry(page);
    QElapsedTimer waited;
    waited.start();
    while (!faults.isEmpty() && waited.elapsed() < timeoutMs) {
        QTest::qWait(20);
        faults = checkGeometry(page);
    }
    return faults;
}

// Waits until the page is sound, for up to `timeoutMs`. A page can be sound
// for a moment and then not (a later reply adds a line, and the nested layouts
// take a turn per level to follow), which QTRY_VERIFY takes for a timeout; this
// only waits, so follow it with QVERIFY_GEOMETRY.
inline void waitForSoundGeometry(QWidget *page, int timeoutMs)
{
    settledGeometryFaults(page, timeoutMs);
}

// Fails the test with every fault of the page, one per line.
#define QVERIFY_GEOMETRY(page)                                                                                         \
    do {                                                                                                               \
        const QStringList geometryFaults_ = testing_support::settledGeometryFaults(page);                               \
        QVERIFY2(geometryFaults_.isEmpty(),                                                                            \
                 qPrintable(QStringLiteral("\n  ") + geometryFaults_.join(QStringLiteral("\n  "))));                  \
    } while (false)

// Where a widget stands across its window: its left edge and width there.
struct HorizontalPlace {
    int x = 0;
    int width = 0;
    bool operator==(const HorizontalPlace &) const = default;
};

namespace detail {

// The texts, fields and buttons of the page and where they stand across the
// window.
inline QHash<QWidget *, HorizontalPlace> horizontalPlaces(QWidget *page)
{
    QHash<QWidget *, HorizontalPlace> places;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(page) || isQtInternal(widget) || widget->isWindow() || !isContent(widget))
            continue;
        places.insert(widget, {widget->mapTo(widget->window(), QPoint(0, 0)).x(), widget->width()});
    }
    return places;
}

// The page's scrolling areas whose bar comes and goes with their content.
inline QList<QScrollArea *> verticalScrollAreas(QWidget *page)
{
    QList<QScrollArea *> areas;
    for (QScrollArea *area : page->findChildren<QScrollArea *>()) {
        if (area->isVisibleTo(page) && area->widget() && area->widgetResizable()
            && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            areas << area;
    }
    return areas;
}

inline bool anyScrolls(const QList<QPointer<QScrollArea>> &areas)
{
    for (const QPointer<QScrollArea> &area : areas)
        if (area && area->verticalScrollBar()->maximum() > 0)
            return true;
    return false;
}

inline void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

} // namespace detail

// Faults where a scroll bar coming or going moves the page's content
// sideways. The page (shown as its own window) is looked at with every
// scrolling area's content made too tall to fit, so each bar is needed, and
// in a window tall enough for the content to fit, so none is; every text,
// field and button must keep its x and its width. The page gets its size and
// content back afterwards.
inline QStringList scrollBarShiftFaults(QWidget *page)
{
    QStringList faults;
    QWidget *window = page->window();
    const QSize size = window->size();
    QList<QPointer<QScrollArea>> areas;
    for (QScrollArea *area : detail::verticalScrollAreas(page))
        areas << area;
    if (areas.isEmpty())
        return {QStringLiteral("%1: nothing on it scrolls, so no scroll bar can come or go")
                    .arg(describeWidget(page))};

    // With bars: every content taller than its area.
    QHash<QScrollArea *, int> minimumHeights;
    for (const QPointer<QScrollArea> &area : std::as_const(areas)) {
        minimumHeights.insert(area, area->widget()->minimumHeight());
        area->widget()->setMinimumHeight(area->viewport()->height() + 400);
    }
    detail::settle();
    const QHash<QWidget *, HorizontalPlace> withBars = detail::horizontalPlaces(page);
    for (const QPointer<QScrollArea> &area : std::as_const(areas))
        if (area)
            area->widget()->setMinimumHeight(minimumHeights.value(area));
    detail::settle();

    // Without bars: the window grown until everything fits (within reason).
    // Widgets between the window and the page that no layout places (a page
    // stack set by hand) grow with it.
    QList<QWidget *> placedByHand;
    for (QWidget *up = page; up && up != window; up = up->parentWidget())
        if (!detail::isLaidOut(up))
            placedByHand.prepend(up);
    QHash<QWidget *, QRect> handGeometry;
    for (QWidget *widget : std::as_const(placedByHand))
        handGeometry.insert(widget, widget->geometry());
    const QSize windowMinimum = window->minimumSize();
    const QSize windowMaximum = window->maximumSize();
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    int height = size.height();
    while (detail::anyScrolls(areas) && height < 6000) {
        height = qMin(6000, height * 2);
        window->resize(size.width(), height);
        for (QWidget *widget : std::as_const(placedByHand))
            widget->resize(widget->width(), widget->parentWidget()->height() - widget->y());
        detail::settle();
    }
    for (const QPointer<QScrollArea> &area : std::as_const(areas))
        if (area && area->verticalScrollBar()->maximum() > 0)
            faults << QStringLiteral("%1: still scrolls (%2 px) in a window %3 px high, its content %4 px high; the "
                                     "check could not take its bar away")
                          .arg(describeWidget(area))
                          .arg(area->verticalScrollBar()->maximum())
                          .arg(height)
                          .arg(area->widget()->height());
    const QHash<QWidget *, HorizontalPlace> withoutBars = detail::horizontalPlaces(page);
    window->resize(size);
    window->setMinimumSize(windowMinimum);
    window->setMaximumSize(windowMaximum);
    for (QWidget *widget : std::as_const(placedByHand))
        widget->setGeometry(handGeometry.value(widget));
    detail::settle();

    for (auto it = withBars.cbegin(); it != withBars.cend(); ++it) {
        const auto other = withoutBars.constFind(it.key());
        if (other == withoutBars.cend() || *other == it.value())
            continue;
        faults << QStringLiteral("%1: at x %2, %3 px wide with a scroll bar; at x %4, %5 px wide without")
                      .arg(describeWidget(it.key()))
                      .arg(it.value().x)
                      .arg(it.value().width)
                      .arg(other->x)
                      .arg(other->width);
    }
    return faults;
}

// Fails the test when a scroll bar coming or going moves the page's content.
#define QVERIFY_KEEPS_PLACE_WITH_SCROLL_BAR(page)                                                                      \
    do {                                                                                                               \
        const QStringList shiftFaults_ = testing_support::scrollBarShiftFaults(page);                                   \
        QVERIFY2(shiftFaults_.isEmpty(), qPrintable(QStringLiteral("\n  ") + shiftFaults_.join(QStringLiteral("\n  ")))); \
    } while (false)

// Where a widget stands in its window.
inline QRect placeInWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Faults where `control` moves or changes size while `change` runs (results
// arriving under a search field, a month with one week more): the control
// and what the person aims at must stay where they are.
inline QStringList movesDuringFaults(QWidget *control, const std::function<void()> &change, const QString &what)
{
    QPointer<QWidget> watched(control);
    detail::settle();
    const QRect before = placeInWindow(control);
    change();
    detail::settle();
    if (!watched)
        return {QStringLiteral("%1: gone after %2").arg(describeWidget(control), what)};
    const QRect after = placeInWindow(watched);
    if (after == before)
        return {};
    return {QStringLiteral("%1: %2 before %3, %4 after").arg(describeWidget(watched), rectText(before), what, rectText(after))};
}

// Faults where a control the person clicks moves from under the pointer once
// it is chosen: it is clicked in its middle, and afterwards it must stand
// where it stood, and the pointer must still be over it.
inline QStringList movesWhenChosenFaults(QWidget *control)
{
    QPointer<QWidget> watched(control);
    const QPoint middle = control->rect().center();
    const QPoint inWindow = control->mapTo(control->window(), middle);
    QWidget *window = control->window();
    QStringList faults = movesDuringFaults(
        control, [control, middle] { QTest::mouseClick(control, Qt::LeftButton, {}, middle); }, QStringLiteral("a click"));
    if (!watched)
        return faults;
    QWidget *under = window->childAt(inWindow);
    if (under != watched && !watched->isAncestorOf(under))
        faults << QStringLiteral("%1: after a click the pointer is over %2")
                      .arg(describeWidget(watched), under ? describeWidget(under) : QStringLiteral("nothing"));
    return faults;
}

#define QVERIFY_NO_FAULTS(faults)                                                                                      \
    do {                                                                                                               \
        const QStringList listed_ = (faults);                                                                          \
        QVERIFY2(listed_.isEmpty(), qPrintable(QStringLiteral("\n  ") + listed_.join(QStringLiteral("\n  "))));       \
    } while (false)

// Loads the bundled fonts and installs the light or dark theme for as long as
// it lives, as the program does at start; the light theme comes back afterwards.
class ScreenTheme
{
public:
    enum Scheme { light, dark };

    explicit ScreenTheme(bool dark) : ScreenTheme(dark ? Scheme::dark : Scheme::light) {}
    explicit ScreenTheme(Scheme scheme)
        : _system(scheme == dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light),
          _controller(std::make_unique<ThemeController>(&_system)), _scheme(scheme)
    {
        // The bundled faces, as start-up loads them.
        AppFonts::loadAll();
        _controller->install();
    }
    ~ScreenTheme()
    {
        _system.setScheme(FakeSystemTheme::Scheme::light);
        QCoreApplication::processEvents();
    }

    QString name() const { return _scheme == dark ? QStringLiteral("dark") : QStringLiteral("light"); }

private:
    FakeSystemTheme _system;
    std::unique_ptr<ThemeController> _controller;
    Scheme _scheme;
};

// Shows the page as a window of `size` and lets layouts and queued work settle.
inline void showScreen(QWidget *page, const QSize &size)
{
    page->resize(size);
    if (!page->isVisible()) {
        page->show();
        if (!QTest::qWaitForWindowExposed(page))
            qWarning("The screen was not exposed");
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The rows of a screen test that runs at every size in both themes: columns
// "size" (QSize) and "dark" (bool), rows named like "1280x800-dark".
inline void addScreenRows(const QList<QSize> &alsoAt = {})
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    for (const QSize &size : alsoAt + screenSizes())
        for (const bool dark : {false, true})
            QTest::newRow(qPrintable(sizeName(size) + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))))
                << size << dark;
}

// The compact windows a patient's screens are also looked at: a phone's
// width and a narrow desktop window.
inline QList<QSize> compactScreenSizes()
{
    return {QSize(420, 860), QSize(800, 860)};
}

// "<screen>-<width>x<height>-<light|dark>", the file name of a screenshot.
inline QString screenName(const QString &screen, const QSize &size, bool dark)
{
    return screen + QLatin1Char('-') + sizeName(size) + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

// Writes build/screenshots/<name>.png; returns the path (empty on failure).
inline QString saveScreen(QWidget *page, const QString &name)
{
    QCoreApplication::processEvents();
    return saveScreenshot(page, name);
}

} // namespace testing_support
