#include "platform/date_picker.h"

#include "core/completion.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

DatePicker::~DatePicker() = default;

core::Task<std::optional<QDate>> CalendarDatePicker::pickDate(QWidget *context, QDate initial, QDate first,
                                                                QDate last)
{
    core::Completion<std::optional<QDate>> done;
    auto *dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("date-picker"));
    dialog->setWindowTitle(QStringLiteral("Elegir fecha"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("date-picker-calendar"));
    calendar->setLocale(QLocale(QLocale::Spanish));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(std::clamp(initial, first, last));
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QObject::connect(dialog, &QDialog::finished, dialog, [done, calendar](int result) mutable {
        done.complete(result == QDialog::Accepted ? std::optional<QDate>(calendar->selectedDate()) : std::nullopt);
    });
    dialog->open();
    const std::optional<QDate> picked = co_await done.result();
    co_return picked;
}

} // namespace platform
