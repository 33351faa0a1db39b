/*
 * Builds a selectable list row and keeps its look in step with the selection. The constructor lays
 * out the parts, wires the tap to the selection callback, and applies the initial state last, when
 * the icon and badges exist to receive it. A tap does not mark the tile itself: the highlight
 * changes through setSelected, which stores the flag for painting.
 */
#include "ui/widgets/common/desktop_list_tile.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/desktop_list_badges.h"
#include "ui/widgets/common/desktop_list_icon.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

DesktopListTile::DesktopListTile(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _onSelect(std::move(params.onSelect)), _leading(params.leading)
{
    setObjectName(QStringLiteral("desktop-list-tile"));
    setAccessibleName(params.title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    if (_leading)
        row->addWidget(_leading, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    _title = new TextLine(params.title, AppDesktopText::label(), PaletteRole::text);
    _title->setObjectName(QStringLiteral("desktop-list-tile-title"));
    // Title and trailing widgets share one wrapping row, so badges follow the text and can drop to
    // a second run, 2 below.
    QList<QWidget *> firstLine{_title};
    firstLine.append(params.trailing);
    auto *line = new WrapRow({firstLine, 6, 2, Qt::AlignVCenter}, this);
    column->addWidget(line);
    _subtitle = new TextLine(params.subtitle, AppDesktopText::meta(), PaletteRole::textMuted, this);
    _subtitle->setObjectName(QStringLiteral("desktop-list-tile-subtitle"));
    _subtitle->setMaxLines(2);
    _subtitle->setElide(true);
    // A hidden widget takes no room in the layout, so a tile without a subtitle is only as tall as
    // its first line.
    _subtitle->setVisible(!params.subtitle.isEmpty());
    column->addWidget(_subtitle);
    row->addLayout(column, 1);

    // Tests the member because the parameter has been moved from. Without a callback no action is
    // set, the case WithoutAction::disabled was chosen for.
    if (_onSelect) {
        setAction([this] {
            // The callback may delete this tile while it is awaited, hence the guarded pointer and
            // the action passed by value.
            core::spawn(DesktopListDetail::selectAndReveal(QPointer<QWidget>(this), _onSelect), "DesktopListTile.onSelect");
        });
    }
    setSelected(params.selected);
    setAccessibleChecked(params.selected);
}

void DesktopListTile::setSelected(bool selected)
{
    _selected = selected;
    setAccessibleChecked(selected);
    if (auto *icon = qobject_cast<DesktopListIcon *>(_leading))
        icon->setSelected(selected);
    // The search is recursive, so badges nested inside the wrapping row are reached too.
    for (DesktopListBadges *badges : findChildren<DesktopListBadges *>())
        badges->setSelected(selected);
    update();
}

void DesktopListTile::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), 12, 12);
    if (_selected)
        painter.fillPath(shape, palette.primarySoft);
    paintStateLayer(painter, shape, palette.text);
    paintFocusRing(painter, shape);
}

#include "moc_desktop_list_tile.cpp"
