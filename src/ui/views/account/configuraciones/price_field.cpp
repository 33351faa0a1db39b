/*
 * Wraps a line edit that reports a new price through a callback. Enter and loss of focus both lead
 * to commit, which parses the text and compares it with _price. commit leaves _price as it is;
 * after construction only setPrice changes it.
 */
#include "ui/views/account/configuraciones/price_field.h"

#include "ui/widgets/common/field_prefix.h"
#include "utils/precio_texto.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <cmath>

PriceField::PriceField(double price, std::function<void(double)> onCommit, QWidget *parent)
    : QWidget(parent), _price(price), _onCommit(std::move(onCommit))
{
    setObjectName(QStringLiteral("configuraciones-price-field"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _edit = new QLineEdit(formatted(price));
    _edit->setObjectName(QStringLiteral("configuraciones-price-edit"));
    _prefix = new FieldPrefix(_edit, QStringLiteral("$"));
    _prefix->setObjectName(QStringLiteral("configuraciones-price-prefix"));
    _edit->setPlaceholderText(QStringLiteral("0"));
    _edit->setAccessibleName(QStringLiteral("Precio de sesión"));
    _edit->setFixedWidth(120);
    // Limits typing to digits, dots and commas, so no minus sign can be typed. An empty text also
    // matches, which lets Enter reach commit on an empty field.
    _edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), _edit));
    _edit->installEventFilter(this);
    connect(_edit, &QLineEdit::returnPressed, this, &PriceField::commit);
    row->addWidget(_edit);
}

QString PriceField::formatted(double price)
{
    // 0 gives an empty text, so the placeholder shows; 1500.0 gives "1500".
    return price > 0 ? QString::number(std::llround(price)) : QString();
}

void PriceField::setPrice(double price)
{
    // Stored even while the therapist is typing, so a later commit compares with, or falls back
    // to, the newest price.
    _price = price;
    if (!_edit->hasFocus())
        _edit->setText(formatted(price));
}

void PriceField::setEnabledFor(bool enabled)
{
    _edit->setEnabled(enabled);
}

void PriceField::commit()
{
    const std::optional<double> value = utils::parsearPrecioPuntoDecimal(_edit->text());
    if (!value || *value < 0) {
        _edit->setText(formatted(_price));
        return;
    }
    if (*value == _price)
        return;
    if (_onCommit)
        _onCommit(*value);
}

bool PriceField::eventFilter(QObject *watched, QEvent *event)
{
    // Focus events go to the inner edit, not to this widget, hence the filter. The event is passed
    // on afterwards, so the edit still handles its own loss of focus.
    if (watched == _edit && event->type() == QEvent::FocusOut)
        commit();
    return QWidget::eventFilter(watched, event);
}

#include "moc_price_field.cpp"
