/*
 * Builds the widgets that stand in for unread notes and unread requests, each around the same
 * small retry button. The functions keep no state: whether a retry is under way is fixed while
 * building, so a caller must build anew when one starts or ends. Each widget is returned without a
 * parent, and the caller owns it until it goes into a layout. Presses reach the view model through
 * a QPointer, tested again at that moment.
 */
#include "ui/views/today/today/today_read_failures.h"

#include "core/async.h"
#include "models/today/today_note_to_review.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/today/today/today_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QStringList>

AppButton *todayNoteRetryButton(std::function<void()> onRetry, bool retrying, const QString &objectName)
{
    // While retrying, the button gets an empty function, so a press has nothing to call and cannot
    // start a second read over the first.
    auto *button = new AppButton(AppButton::Params{
        .label = retrying ? QStringLiteral("Reintentando…") : QStringLiteral("Reintentar"),
        .onPressed = retrying ? std::function<void()>() : std::move(onRetry),
        .variant = AppButtonVariant::text,
        .size = AppButtonSize::small});
    button->setObjectName(objectName);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QWidget *todayUnreadNotesLine(QPointer<TodayViewModel> viewModel, const QList<models::TodayNoteToReview> &unread,
                              const AppTextStyle &style)
{
    QStringList whose;
    bool retrying = false;
    // Names join into one sentence, the day in brackets where there is one: Ana with "ayer" and
    // Luis with no label give "No se pudieron leer las notas de Ana (ayer), Luis." The list must
    // not be empty, or the sentence would name nobody.
    for (const models::TodayNoteToReview &note : unread) {
        whose.append(note.whenLabel.isEmpty() ? note.patientName
                                              : note.patientName + QStringLiteral(" (") + note.whenLabel + QLatin1Char(')'));
        // One note being read again is enough to put the shared button in its waiting state.
        retrying = retrying || (viewModel && viewModel->retryingNote(note.sesionId));
    }
    const QString text = (unread.size() == 1 ? QStringLiteral("No se pudo leer la nota de ")
                                             : QStringLiteral("No se pudieron leer las notas de "))
                         + whose.join(QStringLiteral(", ")) + QLatin1Char('.');
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("today-notes-unread"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    auto *message = new TextLine(text, style, PaletteRole::danger);
    message->setObjectName(QStringLiteral("today-notes-unread-message"));
    row->addWidget(message, 1, Qt::AlignVCenter);
    row->addWidget(todayNoteRetryButton(
                       [viewModel] {
                           if (viewModel)
                               core::spawn(viewModel->retryNotesBeyondDay(), "TodayViewModel.retryNotesBeyondDay");
                       },
                       retrying, QStringLiteral("today-notes-unread-retry")),
                   0, Qt::AlignVCenter);
    return line;
}

QWidget *todayRequestsFailedCard(QPointer<TodayViewModel> viewModel, const AppTextStyle &style)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconGlyph(LucideIcons::inbox, 20, ThemeColor(PaletteRole::textMuted)), 0, Qt::AlignVCenter);
    auto *message = new TextLine(QStringLiteral("No se pudieron cargar las solicitudes de turno."), style,
                                 PaletteRole::danger);
    message->setObjectName(QStringLiteral("today-requests-failed-message"));
    row->addWidget(message, 1, Qt::AlignVCenter);
    row->addWidget(todayNoteRetryButton(
                       [viewModel] {
                           // The card can outlive the view model, so the pointer is tested at the
                           // press and not only while building.
                           if (viewModel)
                               core::spawn(viewModel->retryRequests(), "TodayViewModel.retryRequests");
                       },
                       viewModel && viewModel->retryingRequests(), QStringLiteral("today-requests-retry")),
                   0, Qt::AlignVCenter);
    auto *card = new AppCard({.child = content, .onTap = [viewModel] {
                                  if (viewModel)
                                      core::spawn(viewModel->openRequests(), "TodayViewModel.openRequests");
                              }});
    card->setObjectName(QStringLiteral("today-requests"));
    return card;
}
