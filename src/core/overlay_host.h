#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace core {

class NavigationService;

enum class OverlayPlacement {
    Center, // a dialog: centred, at most window - 48 wide and 90 % high
    Right,  // a side panel: full height against the right edge
    Bottom, // a sheet: full width against the bottom edge, at most 88 % high
    // A palette: centred across like a dialog, its top fixed in the upper part
    // of the window where its tallest frame would stand at OverlayOptions::
    // verticalAlignment; it grows and shrinks downward only, so a field at its
    // top stays under the pointer and the eye while the results below change.
    Upper,
};

// The height of a bottom sheet as shares of the host's height. With `initial`
// 0 (the default) the sheet takes its content's height; otherwise it opens at
// `initial` whatever its content, and a drag on its grab handle (a descendant
// named OverlayHost::grabHandleName()) moves its top between `min` and `max`.
struct SheetExtent {
    double initial = 0.0;
    double min = 0.0;
    double max = 0.0;

    bool sized() const { return initial > 0.0; }
};

struct OverlayOptions {
    // The popup route announced to the navigation ("dialog:3"); empty: none.
    QString routeName;
    // objectName of the frame that holds the content ("dialog-3").
    QString frameName;
    OverlayPlacement placement = OverlayPlacement::Center;
    // Esc and a click on the scrim close the overlay without a value.
    bool dismissible = false;
    // Right: the panel's width, never wider than the window.
    int panelWidth = 520;
    // Bottom: a sheet of a given share of the height, draggable; see SheetExtent.
    SheetExtent sheetExtent;
    // Upper: -1 the top of the window, 0 its middle, 1 its bottom. The tallest
    // frame is the content's maximum height (at most 90 % of the window).
    double verticalAlignment = -0.6;
};

// Receives the value an overlay was closed with; nullopt when it was dismissed.
using OverlayCloseHandler = std::function<void(const std::optional<QVariant> &)>;

// The layer above the page area where dialogs, sheets, side panels and the
// snackbar live. It covers its parent, stays out of the way while nothing is
// open, and owns the modal mechanics every overlay shares: the scrim, the
// entry and exit animations, Esc, the focus kept inside the top overlay, the
// popup route, and a result that is given exactly once.
class APP_EXPORT OverlayHost : public QWidget
{
    Q_OBJECT

public:
    explicit OverlayHost(QWidget *parent = nullptr, NavigationService *navigation = nullptr);
    ~OverlayHost() override;

    // Where overlays announce themselves as popup routes (so back() closes them).
    void setNavigation(NavigationService *navigation);
    NavigationService *navigation() const;
    void setScrimColor(const QColor &color);
    // The scrim's colour read each time it paints, so it follows the theme
    // (the sidebar's own scrim reads the same palette); unset: the fixed one.
    void setScrimColorSource(std::function<QColor()> source);
    QColor scrimColor() const { return _scrimSource ? _scrimSource() : _scrimColor; }

    // Shows `content` (the host takes it) above everything open, over a scrim.
    // `onClosed` runs exactly once, with the value given to close(), or nullopt
    // when the overlay is dismissed. Returns the overlay's id.
    int open(QWidget *content, OverlayOptions options, OverlayCloseHandler onClosed = {});
    // The same, awaited.
    Task<std::optional<QVariant>> present(QWidget *content, OverlayOptions options);
    // Closes the overlay with `value`. False when it is not open any more.
    bool close(int id, std::optional<QVariant> value = std::nullopt);
    // Closes the top overlay without a value. False when none is open.
    bool closeTop();

    bool isOpen(int id) const;
    int openCount() const;
    // The frame around an open overlay's content, or nullptr.
    QWidget *frame(int id) const;

    // The dynamic property (true) that marks the control Esc presses in an
    // overlay that is not dismissible: its cancel or its single dismiss action.
    static QString escapePropertyName();
    // The dynamic property (true) that marks the control an overlay opens
    // on when its content wants another than the one the host would choose
    // (the main answer where the other one stops something).
    static QString opensOnPropertyName();

    // Where a dialog's content asks to stand when a service opens it for a
    // caller that does not say (a palette in the upper part); centred when it
    // asks nothing.
    static void setPreferredPlacement(QWidget *content, OverlayPlacement placement);
    static OverlayPlacement preferredPlacement(const QWidget *content);

    // The object name a sized sheet's content gives the widget that drags it.
    static QString grabHandleName();
    // A sized sheet's height as a share of the host's; 0 for any other overlay.
    double sheetShare(int id) const;
    // Sets a sized sheet's height, kept between its extent's min and max.
    void setSheetShare(int id, double share);

    // A non-modal item, such as the snackbar: a child of the host that takes
    // clicks while the page around it stays usable.
    void addFloating(QWidget *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Overlay;

    std::shared_ptr<Overlay> find(int id) const;
    QRect targetRect(const Overlay &overlay) const;
    QRegion scrimArea(int id) const;
    void applyProgress(Overlay &overlay, double progress);
    void animate(Overlay &overlay, bool entering);
    void finishClose(int id);
    void dismiss(int id);
    void escape(int id);
    void updateInputRegion();
    void attachGrabHandles(Overlay &overlay);
    bool dragSheet(QWidget *handle, QEvent *event);

    QPointer<NavigationService> _navigation;
    QColor _scrimColor{0x0E, 0x15, 0x13, 122};
    std::function<QColor()> _scrimSource;
    QList<std::shared_ptr<Overlay>> _overlays;
    QList<QPointer<QWidget>> _floating;
    int _nextId = 1;
    bool _updatingRegion = false;
};

} // namespace core
