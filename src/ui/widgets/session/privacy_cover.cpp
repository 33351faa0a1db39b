/*
 * Builds and paints the lock page of a narrow window as one column on the primary colour: name,
 * emblem, texts, proof form, unlock button and sign-out link. The constructor creates the widgets
 * and then calls refresh(), which reads the service and decides what is shown, what it says and
 * what it triggers. Button presses and form submits meet in pressUnlock(), which hands the service
 * and the form to the host's actions. The emblem and the button paint themselves and read the
 * palette on each paint.
 */
#include "ui/widgets/session/privacy_cover.h"

#include "services/session/privacy_lock_service.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/session/privacy_proof_form.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kCoverButtonHeight = 54;
constexpr double kCoverButtonRadius = 16;
constexpr double kCoverIconSize = 20;
constexpr int kBlockMaxWidth = 300;
constexpr double kEmblemMaxSide = 300;

// Three concentric rings around the centre, fading outwards.
void paintRings(QPainter &painter, const QRectF &area, const QColor &color)
{
    // Each pair is the radius as a share of the side, then the factor for the colour's alpha. At a
    // side of 300 the radii are 81, 114 and 147, so the outermost ring with half its pen still
    // fits into the 150 available.
    static constexpr double kRings[3][2] = {{0.27, 0.34}, {0.38, 0.22}, {0.49, 0.13}};
    const double side = std::min(area.width(), area.height());
    const QPointF centre = area.center();
    for (const auto &ring : kRings) {
        QColor c = color;
        c.setAlphaF(float(c.alphaF() * ring[1]));
        painter.setPen(QPen(c, 1.5));
        painter.setBrush(Qt::NoBrush);
        const double r = side * ring[0];
        painter.drawEllipse(centre, r, r);
    }
}

// The lock in a surface circle inside its rings, in a square of the shortest
// side given (at most 300). Hidden from assistive technology.
class LockEmblem final : public QWidget
{
public:
    explicit LockEmblem(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("privacy-emblem"));
        // With this policy the size hint is a wish, not a minimum: in a low window the layout can
        // squeeze the emblem and leave the texts and buttons their room.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(0, 0);
        setAccessibleName(QString());
    }

    QSize sizeHint() const override { return QSize(int(kEmblemMaxSide), int(kEmblemMaxSide)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The largest centred square, up to 300: a widget of 340 x 200 gives a side of 200, placed
        // at (70, 0). A side of 0, possible when the layout squeezes the emblem, draws nothing.
        const double side = std::min({double(width()), double(height()), kEmblemMaxSide});
        if (!(side > 0) || !std::isfinite(side))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        const QRectF square(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
        paintRings(painter, square, palette.onPrimary);
        // At a side of 300 the circle is 108 across, well inside the first ring with its radius of
        // 81, and the icon is about 45.
        const double diameter = side * 0.36;
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.surface);
        painter.drawEllipse(square.center(), diameter / 2, diameter / 2);
        const double iconSize = diameter * 0.42;
        AppIcon(LucideIcons::lock)
            .paint(painter, QRectF(square.center() - QPointF(iconSize / 2, iconSize / 2), QSizeF(iconSize, iconSize)),
                   iconSize, palette.primary);
    }
};

} // namespace

// Full width, 54 high, a surface-coloured rounded box with the label in the
// primary colour and an optional icon; faded and inert without an action.
class PrivacyCover::CoverButton final : public TapSurface
{
public:
    explicit CoverButton(QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
    {
        setObjectName(QStringLiteral("privacy-unlock"));
        setFocusRingColor(PaletteRole::onPrimary);
        setFixedHeight(int(kCoverButtonHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Replaces label, icon and action together. The label is painted and not a child widget, so it
    // is also set as the accessible name, and the repaint is requested here.
    void set(const QString &label, AppIcon icon, std::function<void()> action)
    {
        _label = label;
        _icon = icon;
        setAccessibleName(label);
        setAction(std::move(action));
        update();
    }
    QString label() const { return _label; }
    AppIcon icon() const { return _icon; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(paintOpacity());
        const AppPalette &palette = AppPalette::current();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kCoverButtonRadius, kCoverButtonRadius);
        painter.fillPath(shape, palette.surface);
        paintStateLayer(painter, shape, palette.primary);
        const AppTextStyle &style = AppTextStyles::label();
        const double textWidth = TextLine::advance(_label, style);
        // Icon, gap of 8 and text are centred as one group. With a width of 300 and a text of 100,
        // x is 86, the icon ends at 106 and the text starts at 114; without an icon the text is
        // centred alone.
        const double iconPart = _icon.isNull() ? 0 : kCoverIconSize + 8;
        const double x = (width() - textWidth - iconPart) / 2;
        if (!_icon.isNull())
            _icon.paint(painter, QRectF(x, (height() - kCoverIconSize) / 2, kCoverIconSize, kCoverIconSize),
                        kCoverIconSize, palette.primary);
        TextLine::paintLine(painter, QPointF(x + iconPart, (height() - style.lineHeight()) / 2), _label, style,
                            palette.primary);
        // Back to full opacity, so that the focus ring is not faded along with the button.
        painter.setOpacity(1);
        paintFocusRing(painter, shape);
    }

private:
    QString _label;
    AppIcon _icon;
};

PrivacyCover::PrivacyCover(PrivacyLockService &service, PrivacyCoverActions actions, QWidget *parent)
    : QWidget(parent), _service(service), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("privacy-cover"));
    // Qt skips clearing the background, which relies on paintEvent() filling the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 32);
    outer->setSpacing(0);

    auto *name = new TextLine(QStringLiteral("Halvora"), AppTextStyles::display(20, 24), PaletteRole::onPrimary, this);
    name->setAlignment(Qt::AlignHCenter);
    outer->addWidget(name);

    // Spare height is shared 2 : 8 : 3 between this gap, the emblem and the gap above the button,
    // so the emblem takes most of it and the button stays near the bottom.
    outer->addStretch(2);
    auto *emblem = new LockEmblem(this);
    outer->addWidget(emblem, 8);
    outer->addSpacing(32);

    auto *block = new QWidget(this);
    block->setMaximumWidth(kBlockMaxWidth);
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(12);
    auto *title = new TextLine(QStringLiteral("Protegiendo tu privacidad y la de tus pacientes"),
                               AppTextStyles::display(30, 36), PaletteRole::onPrimary, block);
    title->setObjectName(QStringLiteral("privacy-title"));
    title->setAlignment(Qt::AlignHCenter);
    title->setHeading(true);
    blockLayout->addWidget(title);
    _status = new TextLine(QString(), AppTextStyles::sans(500, 16, 24), ThemeColor(PaletteRole::onPrimary, 0.82),
                           block);
    _status->setObjectName(QStringLiteral("privacy-status"));
    _status->setAlignment(Qt::AlignHCenter);
    blockLayout->addWidget(_status);
    // Centred by stretches, not by alignment, so the wrapping title gets the
    // height its width needs.
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *blockRow = new QHBoxLayout;
    blockRow->addStretch(1);
    // The weight of 100 against 1 on either side gives the block nearly the whole row until it
    // reaches its maximum of 300; beyond that the two stretches share the rest and centre it.
    blockRow->addWidget(block, 100);
    blockRow->addStretch(1);
    outer->addLayout(blockRow);
    // The password field as wide as the unlock button under it.
    _proof = new PrivacyProofForm(true, this);
    // Submitting the form does the same as pressing the button.
    _proof->setOnSubmit([this] { pressUnlock(); });
    outer->addSpacing(12);
    outer->addWidget(_proof);
    outer->addStretch(3);

    _button = new CoverButton(this);
    outer->addWidget(_button);
    _signOut = new TextLink({QStringLiteral("Cerrar sesión"), AppTextStyles::sans(600, 14, 20), PaletteRole::onPrimary,
                             {}, true},
                            this);
    _signOut->setObjectName(QStringLiteral("privacy-sign-out"));
    _signOut->setFocusRingColor(PaletteRole::onPrimary);
    outer->addSpacing(16);
    outer->addWidget(_signOut, 0, Qt::AlignHCenter);

    // Comes after all widgets exist, since refresh() uses the status, form, button and link.
    refresh(false);
}

// Defined here because CoverButton is only declared in the header, where the compiler cannot yet
// convert its pointer to TapSurface.
TapSurface *PrivacyCover::unlockButton() const
{
    return _button;
}

void PrivacyCover::pressUnlock()
{
    // The form goes along so that the action can read the typed password if that is the proof in
    // use.
    _actions.pressUnlock(_service, *_proof);
}

void PrivacyCover::clearProof()
{
    _proof->clear();
}

// Sets everything from the service's present state, so repeated calls do no harm.
void PrivacyCover::refresh(bool signingOut)
{
    const bool available = _service.deviceLockAvailable();
    const bool unlocking = _service.isUnlocking();
    const IdentityProofKind kind = _service.proofKind();
    _status->setText(available ? QStringLiteral("Desbloquea para continuar.")
                               : QStringLiteral("Este dispositivo no tiene un bloqueo de pantalla configurado."));
    _proof->setVisible(!available);
    // Behind an available device lock the form is hidden and keeps its last state.
    if (!available)
        _proof->refresh(kind, _service.proofError(), unlocking);
    // Without an authenticator and without a way to prove the session, only
    // signing out is offered.
    const bool offersUnlock = available || kind != IdentityProofKind::none;
    _button->setVisible(offersUnlock);
    // While an unlock runs the action is empty, which disables the button through the TapSurface
    // setting chosen in its constructor.
    _button->set(QStringLiteral("Desbloquear"), available ? AppIcon(LucideIcons::scan) : AppIcon(),
                 unlocking ? std::function<void()>() : std::function<void()>([this] { pressUnlock(); }));
    // Signing out is offered here only where the device lock is missing.
    _signOut->setVisible(!available);
    _signOut->setText(signingOut ? QStringLiteral("Cerrando sesión…") : QStringLiteral("Cerrar sesión"));
    // Without a handler a second press cannot start another sign-out.
    _signOut->setOnPressed(signingOut ? std::function<void()>() : _actions.signOut);
}

void PrivacyCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole widget, as the opaque paint attribute requires; the children draw on top.
    painter.fillRect(rect(), AppPalette::current().primary);
}
