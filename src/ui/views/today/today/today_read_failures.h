#pragma once

#include "app_export.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class AppButton;
class AppTextStyle;
class QWidget;
class TodayViewModel;
namespace models {
struct TodayNoteToReview;
}

// What the home page says of a part it could not read, in both layouts: a
// note (on its row, or under the notes to review) and the booking requests,
// each with its own "Reintentar".

// The "Reintentar" of a note that could not be read, on the day's rows and
// under the notes to review: small, as text, "Reintentando…" without action
// while the note is read again.
APP_EXPORT AppButton *todayNoteRetryButton(std::function<void()> onRetry, bool retrying, const QString &objectName);

// Under the notes to review: the notes of earlier days that could not be
// read ("No se pudo leer la nota de Ana Pérez (ayer)."), with one
// "Reintentar" that reads them again.
APP_EXPORT QWidget *todayUnreadNotesLine(QPointer<TodayViewModel> viewModel,
                                         const QList<models::TodayNoteToReview> &unread, const AppTextStyle &style);

// The requests card while the requests could not be read: it says so, with
// "Reintentar"; a tap elsewhere opens the requests page as the card always does.
APP_EXPORT QWidget *todayRequestsFailedCard(QPointer<TodayViewModel> viewModel, const AppTextStyle &style);
