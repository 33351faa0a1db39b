/*
 * Builds a patient's card once and fills it from a parameter struct as often as needed. The
 * constructor creates the child widgets, hands the column to the card base and then calls apply;
 * setCardParams swaps the struct and calls apply again. apply is the one place that turns
 * parameters into text, style and visibility, so it has to set every property that can differ
 * between two patients.
 */
#include "ui/widgets/patients/patient_card.h"

#include "text/initials.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/hito_list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A rounded caption tag ("Sin cuenta").
class CaptionTag final : public QWidget
{
public:
    explicit CaptionTag(const QString &text)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 2, 8, 2);
        row->addWidget(new TextLine(text, AppTextStyles::caption().withWeight(700), PaletteRole::warning));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), height() / 2.0, height() / 2.0);
        painter.fillPath(shape, ThemeColor(PaletteRole::warningSoft).resolve());
    }
};

// The last session's summary beside a narrow accent bar.
class SummaryBox final : public QWidget
{
public:
    explicit SummaryBox(TextLine *text)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 12, 10);
        row->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 10, 10);
        painter.fillPath(shape, ThemeColor(PaletteRole::background).resolve());
        // The clip cuts the square accent bar to the rounded corners on the left.
        painter.setClipPath(shape);
        painter.fillRect(QRectF(0, 0, 3, height()), ThemeColor(PaletteRole::primary).resolve());
    }
};

} // namespace

// The base starts with default parameters because its child does not exist yet; the real ones
// follow through setParams near the end.
PatientCard::PatientCard(Params params, QWidget *parent)
    : AppCard(AppCard::Params{}, parent), _card(std::move(params))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    AppAvatar::Params avatar;
    avatar.size = 32;
    _avatar = new AppAvatar(avatar);
    top->addWidget(_avatar);
    _name = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text);
    _name->setObjectName(QStringLiteral("patient-card-name"));
    _name->setMaxLines(1);
    _name->setElide(true);
    top->addWidget(_name, 1);
    _tag = new CaptionTag(QStringLiteral("Sin cuenta"));
    _tag->setObjectName(QStringLiteral("patient-sin-cuenta-tag"));
    top->addWidget(_tag);
    column->addLayout(top);

    _meta = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _meta->setObjectName(QStringLiteral("patient-card-meta"));
    column->addWidget(_meta);

    _summary = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
    _summary->setObjectName(QStringLiteral("patient-card-summary"));
    _summary->setMaxLines(3);
    _summary->setElide(true);
    column->addWidget(new SummaryBox(_summary));

    _hitos = new HitoList({});
    column->addWidget(_hitos);

    AppButton::Params button;
    button.label = QStringLiteral("Enviar Link Invitación");
    button.icon = LucideIcons::link;
    button.variant = AppButtonVariant::secondary;
    button.height = 40;
    button.fullWidth = true;
    // Reads _card at the time of the press, so after setCardParams the new callback is called
    // without touching the button.
    button.onPressed = [this] {
        if (_card.onSendLink)
            _card.onSendLink();
    };
    _sendLink = new AppButton(button);
    _sendLink->setObjectName(QStringLiteral("patient-enviar-link"));
    column->addWidget(_sendLink);

    AppCard::Params card;
    card.child = content;
    card.onTap = [this] {
        if (_card.onTap)
            _card.onTap();
    };
    setParams(card);
    // Runs last, as it writes through the child pointers set above.
    apply();
}

void PatientCard::setCardParams(Params params)
{
    _card = std::move(params);
    apply();
}

void PatientCard::apply()
{
    // Starts from the avatar's current parameters so that the size of 32 set in the constructor
    // stays.
    AppAvatar::Params avatar = _avatar->params();
    avatar.initials = initialsOf(_card.name);
    _avatar->setParams(avatar);
    _name->setText(_card.name);
    _tag->setVisible(!_card.hasAccount);
    _meta->setText(_card.lastSession + QStringLiteral(" · ") + _card.style);
    // A missing summary, an empty one and one of blanks only all end as the same empty text and
    // show "Sin resumen".
    const QString summary = _card.summary.value_or(QString()).trimmed();
    if (summary.isEmpty()) {
        _summary->setText(QStringLiteral("Sin resumen"));
        _summary->setStyle(AppTextStyles::body().withItalic(true));
        _summary->setColor(PaletteRole::textMuted);
    } else {
        _summary->setText(summary);
        // Italic and the muted colour may be left over from a patient without a summary, so both
        // are set back.
        _summary->setStyle(AppTextStyles::body());
        _summary->setColor(PaletteRole::text);
    }
    _hitos->setHitos(_card.milestones);
    // An empty list is hidden, which also removes its share of the column's spacing.
    _hitos->setVisible(!_card.milestones.isEmpty());
    // Needs both: no account and a callback. With an account, or with nothing to call, the button
    // is hidden.
    _sendLink->setVisible(!_card.hasAccount && bool(_card.onSendLink));
    setAccessibleName(_card.name);
}

QString PatientCard::initialsOf(const QString &name)
{
    // The ui:: prefix is needed: a plain initialsOf would find this method and call itself without
    // end.
    return ui::initialsOf(name);
}

#include "moc_patient_card.cpp"
