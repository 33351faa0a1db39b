/*
 * Gives platform buttons their look through a property the style sheet reads, and moves one focus
 * ring to the control that has keyboard focus. A single event filter on the application sees each
 * FocusIn, checks that the control takes a ring, asks the input modality whether the keyboard is
 * in use, and hands both to ringFor(). The ring's callbacks read _focused and _keyboard when
 * called, so these two are updated before follow(). FocusOut clears the flag but keeps the ring
 * for the next time.
 */
#include "ui/widgets/common/button_look.h"

#include "core/input_modality.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/focus_ring.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

// Empties itself when the application object deletes the filter, so install() can run again for a
// new one.
QPointer<ButtonLook> &installed()
{
    static QPointer<ButtonLook> look;
    return look;
}

// A platform control the kit rings: a push or tool button, or a scroll area
// that is a Tab stop (text fields, also scroll areas, show their focus in
// their frame).
bool takesKitRing(const QObject *object)
{
    if (qobject_cast<const QPushButton *>(object) || qobject_cast<const QToolButton *>(object))
        return true;
    const auto *area = qobject_cast<const QScrollArea *>(object);
    // Tests the Tab bit alone: StrongFocus and WheelFocus contain it and pass, ClickFocus does
    // not.
    return area && (area->focusPolicy() & Qt::TabFocus);
}

} // namespace

ButtonLook::ButtonLook() = default;

int ButtonLook::radiusOf(const QString &look)
{
    // A button without the property, or with an unknown look, falls to kButtonRadius.
    return look == primary || look == secondary || look == text ? AppTheme::kMainButtonRadius : AppTheme::kButtonRadius;
}

void ButtonLook::apply(QAbstractButton *button, const QString &look)
{
    // Set before the repolish below, which picks the style sheet rules by it; a changed property
    // alone does not restyle a polished button.
    button->setProperty(kLookProperty, look);
    button->setCursor(Qt::PointingHandCursor);
    // The style sheet reads the property when the button is polished.
    if (button->isVisible() || button->testAttribute(Qt::WA_WState_Polished)) {
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

void ButtonLook::install()
{
    if (installed() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    auto *look = new ButtonLook;
    // The application object owns the filter and deletes it at its end.
    look->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(look);
    installed() = look;
    core::InputModality::install();
}

bool ButtonLook::showsRing(const QWidget *control)
{
    const ButtonLook *look = installed();
    // The ring stays with its control after the focus leaves, so matching the element is not
    // enough: it must also be visible.
    return look && look->_ring && look->_ring->element() == control && look->_ring->isVisible();
}

bool ButtonLook::eventFilter(QObject *watched, QEvent *event)
{
    // Enter presses the focused button, as Space does; outside a QDialog Qt
    // leaves Enter to the button's parents, and nothing happens.
    if (event->type() == QEvent::KeyPress) {
        auto *button = qobject_cast<QPushButton *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Buttons with autoDefault are left out because QPushButton itself clicks them on Enter.
        // The keypad's Enter carries KeypadModifier, so that one is masked off; Ctrl+Enter and the
        // like pass through.
        if (button && !button->autoDefault() && button->hasFocus() && button->isEnabled()
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // A held key clicks once: its repeats are swallowed here, so they don't reach the
            // button's parents either.
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && takesKitRing(watched)) {
        auto *control = static_cast<QWidget *>(watched);
        // The ring is for the keyboard: Tab, and focus handed over (a dialog
        // opening or closing) while the keyboard is in use; not a click.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool keyboard = core::InputModality::keyboardFocus(control, reason);
        // Called for a click too, with false, so that a ring around the previous control goes
        // away.
        ringFor(control, keyboard);
    } else if (event->type() == QEvent::FocusOut && watched == _focused) {
        _keyboard = false;
        if (_ring)
            _ring->follow();
    }
    return QObject::eventFilter(watched, event);
}

void ButtonLook::ringFor(QWidget *control, bool keyboard)
{
    _focused = control;
    _keyboard = keyboard;
    // A ring belongs to one control. Deleting it clears the QPointer, which leads into the branch
    // that builds a new one.
    if (_ring && _ring->element() != control)
        delete _ring;
    if (!_ring) {
        if (!keyboard)
            return;
        // The callbacks can be called after the control is gone; they then give an empty path, the
        // text colour and false.
        const QPointer<QWidget> guarded(control);
        _ring = new FocusRing(control,
                              {.shape =
                                   [guarded] {
                                       QPainterPath shape;
                                       if (!guarded)
                                           return shape;
                                       const QVariant given = guarded->property(kRingRadiusProperty);
                                       // Capped at half the shorter side: a radius of 12 on a
                                       // button 40 x 16 becomes 8, which makes a capsule.
                                       const double radius = std::min(
                                           given.isValid() ? given.toDouble()
                                                           : double(radiusOf(guarded->property(kLookProperty).toString())),
                                           std::min(guarded->width(), guarded->height()) / 2.0);
                                       shape.addRoundedRect(QRectF(guarded->rect()), radius, radius);
                                       return shape;
                                   },
                               .color =
                                   [guarded] {
                                       const QVariant given = guarded ? guarded->property(kRingColorProperty) : QVariant();
                                       // Text can convert to QColor and still name no colour, so
                                       // validity is tested as well.
                                       return given.canConvert<QColor>() && given.value<QColor>().isValid()
                                           ? given.value<QColor>()
                                           : ThemeColor(PaletteRole::text).resolve();
                                   },
                               .wanted =
                                   [this, guarded] {
                                       return guarded && _focused == guarded && _keyboard && guarded->hasFocus()
                                           && guarded->isVisible() && guarded->isEnabled();
                                   }});
        // The ring is the receiver, so the connection ends with it when another control takes the
        // focus.
        connect(control, &QObject::destroyed, _ring, &QWidget::hide);
    }
    _ring->follow();
}

#include "moc_button_look.cpp"
