/*
 * Builds and paints a folding card for one question: a header with number, title, meta line and
 * chevron above a box that holds the caller's body widget. A tap on the header only runs the
 * action given to setOnToggle; the card does not open itself, so its owner has to answer with
 * setExpanded. That call shows or hides the body, turns the chevron and changes the border.
 */
#include "ui/views/intake_forms/formulario_admision_editor/pregunta_card.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/box_shadow.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/turning_chevron.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kRadius = 16;

class Header final : public TapSurface
{
public:
    explicit Header(QWidget *parent) : TapSurface(WithoutAction::inert, parent)
    {
        setObjectName(QStringLiteral("pregunta-card-header"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPainterPath shape;
        // One less than the card's radius, 15 against 16, so the highlight's corners follow the
        // inside of the card's border.
        shape.addRoundedRect(rect().toRectF(), kRadius - 1, kRadius - 1);
        paintStateLayer(painter, shape, AppPalette::current().text);
        paintFocusRing(painter, shape);
    }
};

// The question's number on a small soft-accent circle.
class Badge final : public QWidget
{
public:
    // Equal sides make the painted ellipse a circle.
    explicit Badge(QWidget *parent) : QWidget(parent) { setFixedSize(26, 26); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppPalette::current().primarySoft);
        painter.drawEllipse(rect());
    }
};

} // namespace

// `body` may be null, which leaves the box empty. Otherwise the layout moves it under _bodyBox,
// which then owns it and hides it along with itself.
PreguntaCard::PreguntaCard(int number, QWidget *body, QWidget *parent) : QWidget(parent), _body(body)
{
    setObjectName(QStringLiteral("pregunta-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _header = new Header(this);
    _header->setAccessibleRole(QAccessible::Button);
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(12);
    auto *badge = new Badge(_header);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    _number = new TextLine(QString(), AppTextStyles::label(), PaletteRole::primary, badge);
    _number->setObjectName(QStringLiteral("pregunta-card-number"));
    _number->setAlignment(Qt::AlignHCenter);
    _number->setMaxLines(1);
    badgeLayout->addWidget(_number, 0, Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _title = new TextLine(QString(), AppTextStyles::label(), PaletteRole::text, _header);
    _title->setObjectName(QStringLiteral("pregunta-card-title"));
    _title->setMaxLines(1);
    _title->setElide(true);
    // The width hint is ignored, so a long title is cut to the room there is instead of widening
    // the card. The meta line does the same.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _meta = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, _header);
    _meta->setObjectName(QStringLiteral("pregunta-card-meta"));
    _meta->setMaxLines(1);
    _meta->setElide(true);
    _meta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(_title);
    texts->addWidget(_meta);
    row->addLayout(texts, 1);
    _chevron = new TurningChevron(22, _header);
    connect(_chevron, &TurningChevron::turned, this, [this] { update(); });
    row->addWidget(_chevron, 0, Qt::AlignVCenter);
    column->addWidget(_header);

    _bodyBox = new QWidget(this);
    _bodyBox->setObjectName(QStringLiteral("pregunta-card-body"));
    auto *bodyLayout = new QVBoxLayout(_bodyBox);
    bodyLayout->setContentsMargins(14, 0, 14, 14);
    if (_body)
        bodyLayout->addWidget(_body);
    column->addWidget(_bodyBox);
    // The closed state is set by hand, since setExpanded returns early when the value does not
    // change.
    _bodyBox->setVisible(false);
    _header->setAccessibleChecked(false);
    setNumber(number);
}

void PreguntaCard::setNumber(int number)
{
    _number->setText(QString::number(number));
}

void PreguntaCard::setTitle(const QString &title, bool obligatoria)
{
    _title->setText(title);
    QList<TextLine::Run> runs;
    // The asterisk is a run of its own so it can have the danger colour. For an optional question
    // the empty list removes an earlier one.
    if (obligatoria)
        runs.append({QStringLiteral(" *"), AppTextStyles::label(), PaletteRole::danger});
    _title->setRuns(std::move(runs));
    // Read last, once both the text and its runs are in place.
    _header->setAccessibleName(_title->displayText());
}

void PreguntaCard::setMeta(const QString &meta)
{
    _meta->setText(meta);
    // An empty line is hidden so that it takes no height under the title.
    _meta->setVisible(!meta.isEmpty());
}

void PreguntaCard::setOnToggle(std::function<void()> onToggle)
{
    _header->setAction(std::move(onToggle));
    _header->setAccessibleRole(QAccessible::Button);
}

void PreguntaCard::setExpanded(bool expanded)
{
    // A repeated value must not start the chevron or the layout again.
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    _bodyBox->setVisible(_expanded);
    _header->setAccessibleChecked(_expanded);
    // A card not on screen yet shows its end state at once.
    _chevron->setOpen(_expanded, isVisible());
}

double PreguntaCard::turn() const
{
    return _chevron->turn();
}

void PreguntaCard::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, palette.surface);
    // The blend is used only at its ends: the border colour at 1.0 wide when closed, the primary
    // colour at 1.5 when open.
    painter.setPen(QPen(lerpColor(palette.border, palette.primary, _expanded ? 1.0 : 0.0), _expanded ? 1.5 : 1.0));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the wider pen: centred at 0.75, a 1.5 stroke covers 0 to 1.5 and is not
    // clipped at the widget's edge. The radius shrinks by the same amount to stay parallel to the
    // fill.
    painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), kRadius - 0.75, kRadius - 0.75);
}

#include "moc_pregunta_card.cpp"
