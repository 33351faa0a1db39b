/*
 * Gives a widget one action and everything around it: mouse, keyboard and assistive presses, hover
 * and press feedback, and a focus ring. The three kinds of press all end in tap(), and whether
 * _action is set decides if the surface reacts at all. Event handlers only record state such as
 * _hovered, _pressed and _keyboardFocus; a subclass shows it by calling paintStateLayer and
 * paintFocusRing from its own paintEvent. The ring is a separate FocusRing that asks for its
 * shape, colour and visibility through callbacks, and paintFocusRing hands it the shape last
 * painted.
 */
#include "ui/widgets/common/tap_surface.h"

#include "core/input_modality.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/focus_ring.h"
#include "ui/widgets/common/painted_text.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Answers assistive technology from the surface's present state and keeps no copy, so nothing here
// has to be kept in step.
class TapSurfaceAccessible final : public QAccessibleWidget
{
public:
    explicit TapSurfaceAccessible(TapSurface *surface) : QAccessibleWidget(surface) {}

    TapSurface *surface() const { return static_cast<TapSurface *>(widget()); }

    QAccessible::Role role() const override { return surface()->accessibleRole(); }

    // The name its screen gave, else what it shows.
    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && value.isEmpty())
            value = surface()->shownText();
        return value;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Asked separately because the base state goes by the widget's own enabled flag.
        if (surface()->looksDisabled()) {
            s.disabled = true;
            s.focusable = false;
        }
        if (const auto checked = surface()->accessibleChecked()) {
            s.checkable = true;
            s.checked = *checked;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        // A press is offered only while there is an action; doAction goes through tap(), which
        // checks again.
        return surface()->hasAction() ? QStringList{pressAction()} : QStringList{};
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction())
            surface()->tap();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *tapSurfaceFactory(const QString &, QObject *object)
{
    if (auto *surface = qobject_cast<TapSurface *>(object))
        return new TapSurfaceAccessible(surface);
    // Null lets Qt go on to its other factories for objects that are not tap surfaces.
    return nullptr;
}

} // namespace

TapSurface::TapSurface(WithoutAction withoutAction, QWidget *parent) : QWidget(parent), _withoutAction(withoutAction)
{
    static std::once_flag once;
    // Every surface runs this constructor, but the factory must be installed once per process.
    std::call_once(once, [] { QAccessible::installFactory(tapSurfaceFactory); });
    core::InputModality::install();
    setAttribute(Qt::WA_Hover);
    refreshInteraction();
}

TapSurface::~TapSurface()
{
    // The ring's callbacks capture this surface, so it must not outlive it.
    delete _ring;
}

void TapSurface::setFocusRingColor(ThemeColor color)
{
    _ringColor = color;
    // The setter called last wins: a theme colour drops a fixed one set earlier.
    _ringFixedColor.reset();
    if (_ring)
        _ring->update();
}

void TapSurface::setFocusRingInside(bool inside)
{
    if (inside == _ringInside)
        return;
    _ringInside = inside;
    // The ring is made again, placed the new way, the next time it shows.
    delete _ring;
    refreshFocusRing();
}

void TapSurface::setFocusRingFixedColor(std::optional<QColor> color)
{
    _ringFixedColor = std::move(color);
    if (_ring)
        _ring->update();
}

QColor TapSurface::focusRingColor() const
{
    return _ringFixedColor ? *_ringFixedColor : _ringColor.resolve();
}

bool TapSurface::showsFocusRing() const
{
    return _keyboardFocus && hasFocus() && _action && isVisible();
}

QPainterPath TapSurface::focusShape() const
{
    if (!_focusShape.isEmpty())
        return _focusShape;
    // An element that paints its own look without handing its shape over (a
    // row of a list, a pill) still shows where the focus is: the ring goes
    // round its rectangle, with the corners of the kit's cards.
    QPainterPath outline;
    // The half pixel keeps the outline inside the widget. A 100 by 40 surface gets radius 12; one
    // 100 by 20 has a box 19 high and gets 9.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(12.0, std::min(box.width(), box.height()) / 2);
    outline.addRoundedRect(box, radius, radius);
    return outline;
}

void TapSurface::refreshFocusRing()
{
    // Without a parent there is nothing around the surface to draw in; paintFocusRing covers that
    // case.
    if (!showsFocusRing() || !parentWidget()) {
        if (_ring)
            _ring->hide();
        return;
    }
    // Made on first need and then reused. The shape, colour and visibility are asked for live, but
    // inside is passed as a plain value, which is why setFocusRingInside has to discard the ring.
    if (!_ring)
        _ring = new FocusRing(this, {.shape = [this] { return focusShape(); },
                                     .color = [this] { return focusRingColor(); },
                                     .wanted = [this] { return showsFocusRing(); },
                                     .inside = _ringInside});
    _ring->follow();
}

void TapSurface::setAction(std::function<void()> action)
{
    const bool had = bool(_action);
    _action = std::move(action);
    // Swapping one action for another changes nothing visible; focus policy, cursor and ring
    // depend only on whether there is one.
    if (had != bool(_action)) {
        refreshInteraction();
        refreshFocusRing();
        update();
    }
}

void TapSurface::setDisabledOpacity(double opacity)
{
    _disabledOpacity = opacity;
    update();
}

void TapSurface::refreshInteraction()
{
    if (_action) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    } else {
        setFocusPolicy(Qt::NoFocus);
        unsetCursor();
        // If the action goes away in mid-press, the release handler ignores the event and would
        // leave this set.
        _pressed = false;
    }
}

namespace {
// Walks the children depth first. A child's accessible name comes before its label or painted
// text, and its own children are visited only when it yields no text, so a named container speaks
// for its contents. Visibility is tested relative to the surface, so the result is the same while
// the surface itself is hidden.
void collectShownTexts(const QWidget *widget, const QWidget *surface, QStringList &texts)
{
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // Nested surfaces speak for themselves.
        if (!child || child->isWindow() || !child->isVisibleTo(surface) || qobject_cast<TapSurface *>(child))
            continue;
        QString text = child->accessibleName();
        if (text.isEmpty()) {
            if (auto *label = qobject_cast<QLabel *>(child))
                text = label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())
                           ? label->text()
                           : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
            else
                text = PaintedText::of(child);
        }
        text = text.simplified();
        if (text.isEmpty()) {
            collectShownTexts(child, surface, texts);
            continue;
        }
        // A check box named after the caption beside it, a chevron drawn as
        // "▲": read once, and only what has words.
        const bool words = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        if (words && !texts.contains(text))
            texts << text;
    }
}
} // namespace

QString TapSurface::shownText() const
{
    QStringList texts;
    collectShownTexts(this, this, texts);
    return texts.join(QStringLiteral(", "));
}

bool TapSurface::tap()
{
    if (!_action)
        return false;
    // The action may close the page this element lives on.
    QPointer<TapSurface> self(this);
    // Runs a copy, because the action may replace _action or delete this surface, and with it the
    // function being executed.
    const std::function<void()> action = _action;
    action();
    if (self)
        emit tapped();
    // True even when the surface is gone, since the action did run.
    return true;
}

void TapSurface::setAccessibleRole(QAccessible::Role role)
{
    _role = role;
}

QAccessible::Role TapSurface::accessibleRole() const
{
    if (_role)
        return *_role;
    // A role set explicitly comes first. Without an action, an inert surface is a mere grouping,
    // while a disabled one remains a button.
    return _withoutAction == WithoutAction::inert && !_action ? QAccessible::Grouping : QAccessible::Button;
}

void TapSurface::setAccessibleChecked(std::optional<bool> checked)
{
    if (checked == _checked)
        return;
    _checked = checked;
    // Sent for true and false alike, but not when the surface stops being checkable. The flag in
    // the event names the state that changed, not its new value.
    if (checked && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

bool TapSurface::hitTest(const QPoint &pos) const
{
    return rect().contains(pos);
}

void TapSurface::paintStateLayer(QPainter &painter, const QPainterPath &shape, const QColor &content) const
{
    if (!_action || (!_hovered && !_pressed))
        return;
    QColor veil = content;
    // Pressed wins over hovered, and the veil scales with the content's own alpha: content at 0.5
    // gives 0.06 when pressed.
    veil.setAlphaF(float(content.alphaF() * (_pressed ? 0.12 : 0.08)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, veil);
    painter.restore();
}

void TapSurface::paintFocusRing(QPainter &painter, const QPainterPath &shape) const
{
    if (!showsFocusRing())
        return;
    // The ring does not draw with this painter, so the shape is stored with the painter's
    // transform applied. Updating only on a difference saves a ring repaint each time the surface
    // paints.
    const QPainterPath mapped = painter.worldTransform().map(shape);
    if (_ring) {
        if (mapped != _focusShape) {
            _focusShape = mapped;
            _ring->update();
        }
        return;
    }
    // A window of its own has no surroundings to draw in: the ring goes
    // just inside the shape.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focusRingColor(), kFocusRingWidth));
    painter.drawPath(shape);
    painter.restore();
}

void TapSurface::mousePressEvent(QMouseEvent *event)
{
    if (!_action || event->button() != Qt::LeftButton || !hitTest(event->position().toPoint())) {
        // An ignored press goes on to the parent, so a surface without an action does not swallow
        // clicks.
        event->ignore();
        return;
    }
    _pressed = true;
    event->accept();
    update();
}

void TapSurface::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !_action) {
        event->ignore();
        return;
    }
    // Dragging off the surface lifts the press and dragging back restores it, so a release outside
    // taps nothing.
    const bool inside = hitTest(event->position().toPoint());
    if (inside != _pressed) {
        _pressed = inside;
        update();
    }
}

void TapSurface::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_action) {
        event->ignore();
        return;
    }
    // The press is read and cleared before tap(), which may delete this surface; no member may be
    // touched after that call.
    const bool wasPressed = _pressed;
    _pressed = false;
    update();
    if (wasPressed && hitTest(event->position().toPoint()))
        tap();
}

void TapSurface::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Auto-repeat is left out so that holding the key down runs the action once.
    if (_action && !event->isAutoRepeat()
        && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TapSurface::enterEvent(QEnterEvent *event)
{
    // Recorded without an action too; paintStateLayer ignores it until one is set.
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void TapSurface::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void TapSurface::focusInEvent(QFocusEvent *event)
{
    // The ring shows for the keyboard: Tab, and focus handed over (a dialog
    // opening or closing, a control rebuilt) while the keyboard is in use;
    // never after a click or a resize.
    _keyboardFocus = core::InputModality::keyboardFocus(this, event->reason());
    update();
    QWidget::focusInEvent(event);
    refreshFocusRing();
}

void TapSurface::focusOutEvent(QFocusEvent *event)
{
    // Cleared before refreshFocusRing, which then hides the ring.
    _keyboardFocus = false;
    update();
    QWidget::focusOutEvent(event);
    refreshFocusRing();
}

#include "moc_tap_surface.cpp"
