/*
 * Builds a choosable card from child widgets for the avatar, the texts and the chip, and paints
 * the frame, the state layer and the round mark itself. Both setters store into _params and end in
 * applyParams, which pushes the values into the children and schedules a repaint; paintEvent then
 * reads the selection from _params. Clicks and keys are handled by TapSurface, which runs onTap. A
 * tap does not flip the selection here: the owner has to pass the new state back through
 * setSelected or setParams.
 */
#include "ui/widgets/common/selectable_person_card.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr double kMark = 28;

} // namespace

SelectablePersonCard::SelectablePersonCard(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);

    _avatar = new AppAvatar({QString(), QString(), 44, AppAvatarTone::neutral}, this);
    row->addWidget(_avatar, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _name = new TextLine(QString(), AppTextStyles::titleSm(), PaletteRole::text, this);
    _name->setObjectName(QStringLiteral("person-card-name"));
    _subtitle = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
    _subtitle->setObjectName(QStringLiteral("person-card-subtitle"));
    column->addWidget(_name);
    column->addWidget(_subtitle);
    _chipRow = new QWidget(this);
    auto *chipLayout = new QHBoxLayout(_chipRow);
    // The column already leaves 2 between its rows, so 2 more here puts the chip 4 below the text.
    chipLayout->setContentsMargins(0, 4 - 2, 0, 0);
    chipLayout->setSpacing(0);
    _chip = new StatusChip({}, _chipRow);
    chipLayout->addWidget(_chip);
    chipLayout->addStretch(1);
    column->addWidget(_chipRow);
    row->addLayout(column, 1);
    // The round mark is painted by the card in this place.
    row->addSpacing(int(kMark));

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The children were made empty above; filling them here keeps construction and later updates
    // on one path.
    applyParams();
}

void SelectablePersonCard::setParams(Params params)
{
    _params = std::move(params);
    applyParams();
}

void SelectablePersonCard::setSelected(bool selected)
{
    _params.selected = selected;
    applyParams();
}

void SelectablePersonCard::applyParams()
{
    setAction(_params.onTap);
    setAccessibleName(_params.displayName);
    setAccessibleDescription(_params.subtitle);
    setAccessibleChecked(_params.selected);
    // Starts from the avatar's present params so that the size and tone given in the constructor
    // survive a change of initials.
    AppAvatar::Params avatar = _avatar->params();
    avatar.initials = _params.initials;
    _avatar->setParams(avatar);
    _name->setText(_params.displayName);
    _subtitle->setText(_params.subtitle);
    _subtitle->setVisible(!_params.subtitle.isEmpty());
    if (_params.chip)
        _chip->setParams(*_params.chip);
    // Hiding the whole row, not just the chip, takes its top margin and the column's spacing away
    // too.
    _chipRow->setVisible(_params.chip.has_value());
    update();
}

QRectF SelectablePersonCard::markRect() const
{
    // 14 is the layout's right margin, so the mark falls on the space reserved at the end of the
    // row. In a card 300 wide and 68 high it starts at x 258, y 20.
    return QRectF(width() - 14 - kMark, (height() - kMark) / 2, kMark, kMark);
}

void SelectablePersonCard::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());

    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    painter.fillPath(shape, palette.surface);
    paintStateLayer(painter, shape, palette.text);
    const double borderWidth = _params.selected ? 2 : 1;
    // A pen is centred on its path, so the outline moves in by half its width to stay whole: a
    // border of 2 gives inset 1 and radius 15.
    const double inset = borderWidth / 2;
    painter.setPen(QPen(_params.selected ? palette.primary : palette.border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), 16 - inset, 16 - inset);

    const QRectF mark = markRect();
    if (_params.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.primary);
        painter.drawEllipse(mark);
        AppIcon(LucideIcons::check).paint(painter, mark, 18, palette.onPrimary);
    } else {
        painter.setPen(QPen(palette.borderStrong, 2));
        painter.setBrush(Qt::NoBrush);
        // Pulled in by half the pen, so the ring's outer edge matches the filled circle of the
        // chosen state.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
    paintFocusRing(painter, shape);
}

#include "moc_selectable_person_card.cpp"
