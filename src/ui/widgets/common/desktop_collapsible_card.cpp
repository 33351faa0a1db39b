/*
 * Builds a card from a tappable header row and a body box below it, and shows or hides the body by
 * one flag. A tap on the header only runs the owner's callback; the card itself changes when
 * setExpanded is called. Each change of the flag or the summary goes through applyExpanded, which
 * brings the summary, body, accessible state and chevron in line with it. The chevron's turn in
 * its course also drives the colour of the card's outline.
 */
#include "ui/widgets/common/desktop_collapsible_card.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/box_shadow.h"
#include "ui/widgets/common/desktop_drag_handle.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/turning_chevron.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The card's header: one tappable row, its press feedback rounded to 13.
class CardHeader final : public TapSurface
{
public:
    explicit CardHeader(QWidget *parent) : TapSurface(WithoutAction::inert, parent)
    {
        setObjectName(QStringLiteral("desktop-collapsible-header"));
    }

protected:
    // Paints no background of its own, so the card's surface shows through around the feedback and
    // the focus ring.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 13, 13);
        paintStateLayer(painter, shape, AppPalette::current().text);
        paintFocusRing(painter, shape);
    }
};

// The number of the part in a small `primarySoft` square.
class NumberBox final : public QWidget
{
public:
    explicit NumberBox(QWidget *parent) : QWidget(parent) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 8, 8);
        painter.fillPath(shape, AppPalette::current().primarySoft);
    }
};

} // namespace

DesktopCollapsibleCard::DesktopCollapsibleCard(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-collapsible-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _header = new CardHeader(this);
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    // The grip is optional; without one the row starts with the number box.
    _handle = params.dragHandle;
    if (_handle)
        row->addWidget(_handle, 0, Qt::AlignVCenter);
    auto *numberBox = new NumberBox(_header);
    auto *numberLayout = new QHBoxLayout(numberBox);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    _numberLine = new TextLine(QString(), AppDesktopText::metaStrong(), PaletteRole::primary, numberBox);
    _numberLine->setAlignment(Qt::AlignHCenter);
    _numberLine->setMaxLines(1);
    numberLayout->addWidget(_numberLine, 0, Qt::AlignCenter);
    row->addWidget(numberBox, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    _title = new TextLine(QString(), AppDesktopText::title(), PaletteRole::text, _header);
    _title->setObjectName(QStringLiteral("desktop-collapsible-title"));
    _title->setMaxLines(1);
    _title->setElide(true);
    // With the width ignored, the layout neither widens the card for a long title nor keeps room
    // for it: the title takes what the row has left and is elided there. The summary below does
    // the same.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _summary = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted, _header);
    _summary->setObjectName(QStringLiteral("desktop-collapsible-summary"));
    _summary->setMaxLines(1);
    _summary->setElide(true);
    _summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(_title);
    texts->addWidget(_summary);
    row->addLayout(texts, 1);
    _chevron = new TurningChevron(20, _header);
    // The outline follows the chevron's turn.
    connect(_chevron, &TurningChevron::turned, this, [this] { update(); });
    row->addWidget(_chevron, 0, Qt::AlignVCenter);
    column->addWidget(_header);

    _bodyBox = new QWidget(this);
    _bodyBox->setObjectName(QStringLiteral("desktop-collapsible-body"));
    auto *bodyLayout = new QVBoxLayout(_bodyBox);
    // No top margin, since the header's own 14 pixels already part it from the body. The margins
    // belong to the box, so they vanish with it when the card is collapsed.
    bodyLayout->setContentsMargins(14, 0, 14, 14);
    // Held through a QPointer, so body() gives null once the widget has been destroyed elsewhere.
    _body = params.body;
    if (_body)
        bodyLayout->addWidget(_body);
    column->addWidget(_bodyBox);

    setNumber(params.number);
    setTitle(params.title, params.titleRuns);
    // The text and the flag are stored directly and applied once at the end. Through setExpanded,
    // a card that starts collapsed would return early and never be applied, and one that starts
    // expanded would animate its first appearance.
    _summaryText = params.summary;
    setOnToggle(std::move(params.onToggle));
    _expanded = params.expanded;
    applyExpanded(false);
}

void DesktopCollapsibleCard::setNumber(int number)
{
    _numberLine->setText(QString::number(number));
}

void DesktopCollapsibleCard::setTitle(const QString &title, QList<TextLine::Run> runs)
{
    _title->setText(title);
    _title->setRuns(std::move(runs));
    // Taken from the line after both the text and the runs are set, so the accessible name comes
    // from the title as it now stands, not from the one before.
    _header->setAccessibleName(_title->displayText());
}

void DesktopCollapsibleCard::setSummary(const QString &summary)
{
    _summaryText = summary;
    // The summary's visibility depends on whether its text is empty, so the state is applied
    // again; nothing turns, hence no animation.
    applyExpanded(false);
}

void DesktopCollapsibleCard::setOnToggle(std::function<void()> onToggle)
{
    _header->setAction(std::move(onToggle));
    _header->setAccessibleRole(QAccessible::Button);
}

void DesktopCollapsibleCard::setExpanded(bool expanded)
{
    // An owner may pass the same value at every refresh; only a real change starts the chevron's
    // turn.
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    applyExpanded(true);
}

// Safe to repeat, as everything is derived from the flag and the stored summary. Only the chevron
// may animate: the body and the summary switch at once.
void DesktopCollapsibleCard::applyExpanded(bool animate)
{
    _summary->setText(_summaryText);
    // Hidden widgets take no room in a layout, so a card that is expanded or has no summary gets a
    // header with the title alone.
    _summary->setVisible(!_expanded && !_summaryText.isEmpty());
    _bodyBox->setVisible(_expanded);
    _header->setAccessibleChecked(_expanded);
    _chevron->setOpen(_expanded, animate);
}

double DesktopCollapsibleCard::turn() const
{
    return _chevron->turn();
}

void DesktopCollapsibleCard::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    painter.fillPath(shape, palette.surface);
    // The outline moves from `border` to `primary` with the turn.
    const QColor border = lerpColor(palette.border, palette.primary, _chevron->turn());
    painter.setPen(QPen(border, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half of the 1.5 pen, so the line stays inside the widget; the radius shrinks by the
    // same 0.75, from 14 to 13.25.
    painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 13.25, 13.25);
}

#include "moc_desktop_collapsible_card.cpp"
