#pragma once

#include "app_export.h"

#include "ui/theme/theme_color.h"

#include <QAccessible>
#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class FocusRing;

// The base of every element that reacts to a click: it calls its action on a
// click released inside it (or Space/Enter with keyboard focus), shows hover
// and press feedback clipped to the element's shape, a focus ring for keyboard
// focus, and speaks to assistive technology as a button.
//
// An element without an action is either disabled (buttons: drawn faded,
// ignoring clicks and keys, out of the focus chain) or inert (cards and
// banners whose tap is optional: drawn normally, simply not clickable).
class APP_EXPORT TapSurface : public QWidget
{
    Q_OBJECT

public:
    enum class WithoutAction { disabled, inert };

    static constexpr double kDisabledOpacity = 0.5;

    explicit TapSurface(WithoutAction withoutAction, QWidget *parent = nullptr);
    ~TapSurface() override;

    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(_action); }
    // Drawn faded and ignoring input because the action is missing.
    bool looksDisabled() const { return !_action && _withoutAction == WithoutAction::disabled; }
    void setDisabledOpacity(double opacity);
    double disabledOpacity() const { return _disabledOpacity; }
    // What the element's painting is multiplied by: 1, or the disabled opacity.
    double paintOpacity() const { return looksDisabled() ? _disabledOpacity : 1.0; }

    bool isHovered() const { return _hovered; }
    bool isPressed() const { return _pressed; }

    // Calls the action as a click would; false when there is none.
    bool tap();

    // The keyboard focus ring: 2 px wide, 2 px outside the element's shape,
    // so the gap shows what lies around the element and the ring stands out
    // from the element's own fill whatever its colour. The ring is in the
    // text colour, which contrasts with the theme's pages and surfaces;
    // elements on a page of another colour (the primary-coloured lock cover,
    // the dark sign-in page) give the colour that contrasts with that page.
    static constexpr double kFocusRingGap = 2;
    static constexpr double kFocusRingWidth = 2;
    void setFocusRingColor(ThemeColor color);
    // The ring just inside the element's shape: for elements laid over the
    // words of a paragraph (a wrapped link), whose surroundings are words.
    void setFocusRingInside(bool inside);
    void setFocusRingFixedColor(std::optional<QColor> color);
    QColor focusRingColor() const;
    // Whether the ring shows now (the element has keyboard focus and an action).
    bool showsFocusRing() const;

    // Accessibility: the role while the element has an action (a button by
    // default), and the selected/checked state of toggles and choices.
    void setAccessibleRole(QAccessible::Role role);
    QAccessible::Role accessibleRole() const;
    void setAccessibleChecked(std::optional<bool> checked);
    // The texts it shows (labels, drawn texts, named parts; not those of
    // surfaces inside it), in order, each once and only those with words:
    // what assistive technology reads as its name when its screen gives none.
    QString shownText() const;
    std::optional<bool> accessibleChecked() const { return _checked; }

signals:
    void tapped();

protected:
    // Whether a press at `pos` belongs to the element (its whole rectangle by
    // default, margins included).
    virtual bool hitTest(const QPoint &pos) const;

    // Hover (8 %) and press (12 %) veils of the content colour over `shape`.
    void paintStateLayer(QPainter &painter, const QPainterPath &shape, const QColor &content) const;
    // Hands the element's shape (in the painter's coordinates) to the focus
    // ring, which is drawn around it, outside the element, while the element
    // has keyboard focus. Called at the end of paintEvent.
    void paintFocusRing(QPainter &painter, const QPainterPath &shape) const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refreshInteraction();
    void refreshFocusRing();
    // What the ring goes round: the shape of the last paint, else the element's rectangle.
    QPainterPath focusShape() const;

    std::function<void()> _action;
    WithoutAction _withoutAction;
    double _disabledOpacity = kDisabledOpacity;
    bool _hovered = false;
    bool _pressed = false;
    bool _keyboardFocus = false;
    std::optional<QAccessible::Role> _role;
    std::optional<bool> _checked;
    ThemeColor _ringColor = PaletteRole::text;
    std::optional<QColor> _ringFixedColor;
    bool _ringInside = false;
    // The shape of the last paint, in the element's coordinates.
    mutable QPainterPath _focusShape;
    QPointer<FocusRing> _ring;
};
