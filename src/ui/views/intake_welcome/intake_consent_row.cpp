/*
 * Lays out the consent row and reports taps on it. The state belongs to the owner: a click on the
 * box or a tap elsewhere on the row calls onToggle with the wanted value, and the owner writes the
 * result back through setState.
 */
#include "ui/views/intake_welcome/intake_consent_row.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

IntakeConsentRow::IntakeConsentRow(std::function<void(bool)> onToggle, std::function<void()> onPrivacy,
                                   QWidget *parent)
    : QWidget(parent), _onToggle(std::move(onToggle))
{
    setObjectName(QStringLiteral("intake-consent"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    _box = new QCheckBox;
    _box->setObjectName(QStringLiteral("intake-consent-box"));
    _box->setAccessibleName(QStringLiteral("Consentimiento"));
    // Listens to clicked, not toggled, because setChecked emits only the latter; setState can then
    // update the box without calling onToggle again.
    connect(_box, &QCheckBox::clicked, this, [this](bool checked) {
        if (_onToggle)
            _onToggle(checked);
    });
    row->addWidget(_box, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // A general word stands in until setState brings the therapist's name.
    _text = new TextLine(consentText(QStringLiteral("Terapeuta")), AppTextStyles::meta(), PaletteRole::textMuted);
    _text->setObjectName(QStringLiteral("intake-consent-text"));
    texts->addWidget(_text);
    auto *link = new TextLink(TextLink::Params{.text = QStringLiteral("Términos y Política de privacidad."),
                                               .style = AppTextStyles::meta(),
                                               .onPressed = std::move(onPrivacy)});
    link->setObjectName(QStringLiteral("intake-privacy-link"));
    // Left alignment keeps the link as wide as its text, so the space beside it still belongs to
    // the row.
    texts->addWidget(link, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
}

// The sentence stops midway on purpose: the link placed below it supplies the ending.
QString IntakeConsentRow::consentText(const QString &therapistFirstName)
{
    return QStringLiteral("Tus datos se tratan según la Ley 18.331 de protección de datos. Al continuar autorizás a ")
           + therapistFirstName
           + QStringLiteral(" a usar Halvora durante la sesión para la toma automatica de notas según los");
}

void IntakeConsentRow::setState(bool checked, const QString &therapistFirstName)
{
    _box->setChecked(checked);
    _text->setText(consentText(therapistFirstName));
}

void IntakeConsentRow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A release outside the row, after dragging away, is ignored. The box is not changed here: if
    // it is unticked, onToggle gets true and the tick appears with setState.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onToggle)
        _onToggle(!_box->isChecked());
}
