#include "ui/views/account/configuraciones/price_field.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/text_line.h"
#include "utils/precio_texto.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

PriceField::PriceField(double price, std::function<void(double)> onCommit, QWidget *parent)
    : QWidget(parent), _price(price), _onCommit(std::move(onCommit))
{
    setObjectName(QStringLiteral("configuraciones-price-field"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _edit = new QLineEdit(formatted(price));
    // "$ " is part of the field: drawn inside its box, before the text, which
    // starts after it.
    _prefix = new TextLine(QStringLiteral("$ "), AppDesktopText::body(), PaletteRole::textMuted, _edit);
    _prefix->setObjectName(QStringLiteral("configuraciones-price-prefix"));
    _prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    _edit->setObjectName(QStringLiteral("configuraciones-price-edit"));
    _edit->setPlaceholderText(QStringLiteral("0"));
    _edit->setAccessibleName(QStringLiteral("Precio de sesión"));
    _edit->setFixedWidth(120);
    _edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), _edit));
    _edit->installEventFilter(this);
    connect(_edit, &QLineEdit::returnPressed, this, &PriceField::commit);
    row->addWidget(_edit);
    placePrefix();
}

void PriceField::placePrefix()
{
    QStyleOptionFrame option;
    option.initFrom(_edit);
    option.rect = _edit->rect();
    option.lineWidth = _edit->hasFrame() ? _edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, _edit) : 0;
    const QRect contents = _edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, _edit);
    const QSize hint = _prefix->sizeHint();
    _prefix->setGeometry(contents.left() + 2, (_edit->height() - hint.height()) / 2, hint.width(), hint.height());
    _edit->setTextMargins(hint.width(), 0, 0, 0);
}

QString PriceField::formatted(double price)
{
    return price > 0 ? QString::number(std::llround(price)) : QString();
}

void PriceField::setPrice(double price)
{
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
    if (watched == _edit && event->type() == QEvent::FocusOut)
        commit();
    if (watched == _edit && (event->type() == QEvent::Resize || event->type() == QEvent::StyleChange))
        placePrefix();
    return QWidget::eventFilter(watched, event);
}

#include "moc_price_field.cpp"
