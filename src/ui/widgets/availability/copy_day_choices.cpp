/*
 * Offers one checkbox row per date and keeps the chosen dates in a set. A tap goes to toggle,
 * which changes the set, pushes the result back to the rows and then emits the signal. _rows and
 * _dates run in parallel, so index i must mean the same day in both.
 */
#include "ui/widgets/availability/copy_day_choices.h"

#include "ui/widgets/availability/check_row.h"

#include <QVBoxLayout>

namespace {

const QStringList kDayNames = {QStringLiteral("Lunes"),   QStringLiteral("Martes"), QStringLiteral("Miércoles"),
                               QStringLiteral("Jueves"),  QStringLiteral("Viernes"), QStringLiteral("Sábado"),
                               QStringLiteral("Domingo")};

} // namespace

CopyDayChoices::CopyDayChoices(QList<QDate> dates, QWidget *parent) : QWidget(parent), _dates(std::move(dates))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const QDate &date : std::as_const(_dates)) {
        auto *row = new CheckRow(labelOf(date), false, [this, date] { toggle(date); });
        row->setObjectName(QStringLiteral("copy-day-") + date.toString(Qt::ISODate));
        column->addWidget(row);
        _rows << row;
    }
}

QString CopyDayChoices::labelOf(QDate date)
{
    // The date must be valid, since dayOfWeek() gives 0 otherwise and the index would be -1.
    // Tuesday the 4th gives index 1, "Martes 4".
    return kDayNames.at(date.dayOfWeek() - 1) + QLatin1Char(' ') + QString::number(date.day());
}

QList<QDate> CopyDayChoices::chosenInOrder() const
{
    QList<QDate> chosen;
    // Walks the offered dates because a QSet has no order of its own.
    for (const QDate &date : _dates)
        if (_chosen.contains(date))
            chosen << date;
    return chosen;
}

void CopyDayChoices::toggle(QDate date)
{
    if (!_chosen.remove(date))
        _chosen.insert(date);
    for (qsizetype i = 0; i < _rows.size(); ++i)
        _rows.at(i)->setChecked(_chosen.contains(_dates.at(i)));
    emit chosenChanged();
}

#include "moc_copy_day_choices.cpp"
