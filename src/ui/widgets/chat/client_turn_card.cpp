/*
 * Lays out an appointment card: a heading with a status chip, the date and time, a detail line and
 * a button to reschedule. The constructor builds the widgets once and passes their container to
 * the base card, then setContent fills them. Each later setContent replaces the whole content,
 * hiding the parts for which nothing was given.
 */
#include "ui/widgets/chat/client_turn_card.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ClientTurnCard::ClientTurnCard(Params params, QWidget *parent) : AppCard(AppCard::Params{}, parent)
{
    setObjectName(QStringLiteral("client-turn-card"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    // The stretch of 1 gives the heading the spare width, which pushes the chip to the right edge.
    head->addWidget(new TextLine(QStringLiteral("Tu turno"), AppTextStyles::label(), PaletteRole::textMuted, content), 1);
    _status = new StatusChip({}, content);
    head->addWidget(_status, 0, Qt::AlignRight);
    column->addLayout(head);
    _when = new TextLine(QString(), AppTextStyles::displayMd(), PaletteRole::text, content);
    _when->setObjectName(QStringLiteral("client-turn-when"));
    column->addWidget(_when);
    _meta = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, content);
    column->addWidget(_meta);
    AppButton::Params button;
    button.label = QStringLiteral("Reprogramar");
    button.icon = LucideIcons::calendarClock;
    button.variant = AppButtonVariant::secondary;
    button.size = AppButtonSize::small;
    button.fullWidth = true;
    _reschedule = new AppButton(button, content);
    _reschedule->setObjectName(QStringLiteral("client-turn-reschedule"));
    column->addWidget(_reschedule);
    AppCard::Params card;
    card.child = content;
    setParams(card);
    setContent(std::move(params));
}

void ClientTurnCard::setContent(Params params)
{
    _status->setVisible(params.statusLabel.has_value());
    // The optional is read only when set. Without a label the chip keeps its former parameters but
    // is hidden, and the confirmed flag has no effect.
    if (params.statusLabel)
        _status->setParams({*params.statusLabel, {}, params.confirmed ? StatusChipTone::primary : StatusChipTone::warn});
    // The time goes on a second line; when it is empty the date stands alone, with no line break
    // after it that would leave a blank line.
    _when->setText(params.timeLabel.isEmpty() ? params.dateLabel : params.dateLabel + QLatin1Char('\n') + params.timeLabel);
    _meta->setText(params.meta);
    _meta->setVisible(!params.meta.isEmpty());
    // An empty function converts to false and hides the button. It is still passed on below, so
    // the action of an earlier appointment does not linger.
    _reschedule->setVisible(bool(params.onReschedule));
    _reschedule->setOnPressed(params.onReschedule);
}
