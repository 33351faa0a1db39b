/*
 * Builds a column of text lines beside a round close button. The constructor passes the close
 * function on to the button, which runs it as its action and paints its own round state layer and
 * focus ring. Nothing is kept for later but the pointer to the button.
 */
#include "ui/widgets/common/desktop_surface_header.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr char16_t kCloseIcon = 0xE1B2;

// A round icon button without a frame of its own.
class CloseButton final : public TapSurface
{
public:
    CloseButton(std::function<void()> onClose, QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
    {
        setObjectName(QStringLiteral("desktop-surface-close"));
        setToolTip(QStringLiteral("Cerrar"));
        setAccessibleName(QStringLiteral("Cerrar"));
        setFixedSize(40, 40);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconGlyph(AppIcon(kCloseIcon), 22.0, PaletteRole::text, this), 0, Qt::AlignCenter);
        setAction(std::move(onClose));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The opacity must be set before the layers, since it affects only what is drawn
        // afterwards by this painter; the icon is a child widget and paints itself.
        if (looksDisabled())
            painter.setOpacity(paintOpacity());
        QPainterPath circle;
        circle.addEllipse(rect().toRectF());
        paintStateLayer(painter, circle, AppPalette::current().text);
        paintFocusRing(painter, circle);
    }
};

} // namespace

DesktopSurfaceHeader::DesktopSurfaceHeader(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-surface-header"));
    auto *row = new QHBoxLayout(this);
    // The right margin is smaller because the button has room around its icon: 22 centred in 40
    // leaves 9 on each side, so the icon ends 16 + 9 = 25 from the edge, close to the 24 at the
    // left.
    row->setContentsMargins(24, 24, 16, 20);
    row->setSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    // An empty eyebrow or subtitle adds no widget, so it takes neither a line nor the column's
    // spacing. The title is added even when empty.
    if (!params.eyebrow.isEmpty()) {
        auto *eyebrow = new TextLine(params.eyebrow, AppDesktopText::overline(), PaletteRole::textMuted, this);
        eyebrow->setObjectName(QStringLiteral("desktop-surface-eyebrow"));
        eyebrow->setUpperCase(true);
        column->addWidget(eyebrow);
    }
    auto *title = new TextLine(params.title, AppDesktopText::headingLg(), PaletteRole::text, this);
    title->setObjectName(QStringLiteral("desktop-surface-title"));
    title->setHeading(true);
    column->addWidget(title);
    if (!params.subtitle.isEmpty()) {
        auto *subtitle = new TextLine(params.subtitle, AppDesktopText::body(), PaletteRole::textMuted, this);
        subtitle->setObjectName(QStringLiteral("desktop-surface-subtitle"));
        column->addWidget(subtitle);
    }
    row->addLayout(column, 1);
    _close = new CloseButton(std::move(params.onClose), this);
    // Keeps the button level with the first line when the texts make the header taller.
    row->addWidget(_close, 0, Qt::AlignTop);
}

#include "moc_desktop_surface_header.cpp"
