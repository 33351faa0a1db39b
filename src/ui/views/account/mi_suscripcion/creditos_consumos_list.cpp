/*
 * Shows a list of consumptions as rows with an avatar, a name, a detail and an amount. setItems()
 * is the way in: it creates the rows that are lacking, fills them in order and hides the spare
 * ones. Rows are reused and not removed, so a shorter list costs no rebuilding.
 */
#include "ui/views/account/mi_suscripcion/creditos_consumos_list.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/text_line.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

// One reusable line of the list. It is built empty and shows nothing useful until present() fills
// it; the divider belongs to the row below it, not to the one above.
class CreditosConsumosList::Row : public QWidget
{
public:
    explicit Row(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("mi-suscripcion-consumo"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setObjectName(QStringLiteral("mi-suscripcion-consumo-divider"));
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                   .arg(ThemeColor(PaletteRole::border).resolve().name()));
        outer->addWidget(divider);
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        avatar = new AppAvatar({.initials = QString(), .size = 36});
        avatar->setAccessibleName(QString());
        line->addWidget(avatar, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        name = new TextLine(QString(), AppTextStyles::label(), PaletteRole::text);
        name->setObjectName(QStringLiteral("mi-suscripcion-consumo-nombre"));
        name->setMaxLines(1);
        name->setElide(true);
        detail = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        detail->setObjectName(QStringLiteral("mi-suscripcion-consumo-detalle"));
        texts->addWidget(name);
        texts->addWidget(detail);
        // The stretch gives the texts all the free width, which keeps the amount at the far edge.
        line->addLayout(texts, 1);
        amount = new TextLine(QString(), AppTextStyles::label().withWeight(700), PaletteRole::text);
        amount->setObjectName(QStringLiteral("mi-suscripcion-consumo-monto"));
        line->addWidget(amount, 0, Qt::AlignVCenter);
        outer->addLayout(line);
    }

    void present(const ConsumoItem &item, bool first)
    {
        // The size is given again because a whole new set of parameters is passed.
        avatar->setParams({.initials = item.iniciales, .size = 36});
        name->setText(item.nombre);
        detail->setText(item.detalle);
        amount->setText(item.monto);
        // The first row has no divider, so lines appear only between rows: three items show two.
        divider->setVisible(!first);
    }

    QFrame *divider;
    AppAvatar *avatar;
    TextLine *name;
    TextLine *detail;
    TextLine *amount;
};

CreditosConsumosList::CreditosConsumosList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mi-suscripcion-consumos-list"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
}

// The number of rows only grows. Five items and then three leave five rows with two hidden; four
// items after that bring one back and create none.
void CreditosConsumosList::setItems(const QList<ConsumoItem> &items)
{
    // Skips the work when nothing changed, including an empty list on a new widget.
    if (items == _items && _rows.size() >= items.size())
        return;
    _items = items;
    while (_rows.size() < items.size()) {
        auto *row = new Row(this);
        _column->addWidget(row);
        _rows.append(row);
    }
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        const bool shown = i < items.size();
        // A row past the end keeps its old texts while hidden, and is filled again before it is
        // next shown.
        if (shown)
            _rows[i]->present(items[i], i == 0);
        _rows[i]->setVisible(shown);
    }
}

#include "moc_creditos_consumos_list.cpp"
