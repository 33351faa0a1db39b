#pragma once

#include "app_export.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QWidget>

class CheckRow;

// The days a day's hours can be copied to: one checkbox row per date ("Martes
// 4"), in the order given. Rows are named "copy-day-YYYY-MM-DD".
class APP_EXPORT CopyDayChoices : public QWidget
{
    Q_OBJECT

public:
    explicit CopyDayChoices(QList<QDate> dates, QWidget *parent = nullptr);

    const QSet<QDate> &chosen() const { return _chosen; }
    // The chosen dates in the order offered.
    QList<QDate> chosenInOrder() const;
    void toggle(QDate date);

    static QString labelOf(QDate date);

signals:
    void chosenChanged();

private:
    QList<QDate> _dates;
    QSet<QDate> _chosen;
    QList<CheckRow *> _rows;
};
