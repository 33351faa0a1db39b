#pragma once

#include "app_export.h"
#include "ui/views/account/mi_suscripcion/consumo_item.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

// The latest consumptions, one row each (initials, name over the detail, the
// charge at the right), separated by lines. Rows are kept and updated in
// place: a poll that brings the same list touches nothing.
class APP_EXPORT CreditosConsumosList : public QWidget
{
    Q_OBJECT

public:
    explicit CreditosConsumosList(QWidget *parent = nullptr);

    void setItems(const QList<ConsumoItem> &items);
    const QList<ConsumoItem> &items() const { return _items; }

private:
    class Row;

    QVBoxLayout *_column;
    QList<Row *> _rows;
    QList<ConsumoItem> _items;
};
