#include "ui/widgets/common/field_prefix.h"

#include "text/typed_prefix.h"
#include "ui/theme/app_palette.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// What QLineEdit keeps between its contents box and the first character.
constexpr int kLineEditTextInset = 2;

} // namespace

FieldPrefix::FieldPrefix(QLineEdit *field, const QString &text) : QWidget(field), _field(field)
{
    setObjectName(field->objectName() + QStringLiteral("-prefijo"));
    // A click on the prefix places the cursor in the field.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    field->installEventFilter(this);
    // A number typed with its own country code shows the code once.
    connect(field, &QLineEdit::textChanged, this, [this] { place(); });
    setText(text);
}

void FieldPrefix::setText(const QString &text)
{
    _text = text.trimmed();
    place();
    update();
}

void FieldPrefix::place()
{
    if (!_field)
        return;
    QMargins margins = _field->textMargins();
    const bool shown = !_text.isEmpty() && !ui::typedCarriesPrefix(_field->text(), _text);
    setVisible(shown);
    if (!shown) {
        if (margins.left() != 0) {
            margins.setLeft(0);
            _field->setTextMargins(margins);
        }
        return;
    }
    const QFontMetrics metrics(_field->font());
    _gap = metrics.horizontalAdvance(QLatin1Char(' '));
    const int width = metrics.horizontalAdvance(_text) + _gap;

    QStyleOptionFrame option;
    option.initFrom(_field);
    option.rect = _field->rect();
    option.lineWidth =
        _field->hasFrame() ? _field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, _field) : 0;
    const QRect contents = _field->style()->subElementRect(QStyle::SE_LineEditContents, &option, _field);
    // On the line the field draws its text on: centred in what is left of
    // the contents box after the top and bottom text margins.
    const QRect line = contents.marginsRemoved(QMargins(0, margins.top(), 0, margins.bottom()));
    const int top = line.top() + (line.height() - metrics.height() + 1) / 2;
    setGeometry(contents.left() + kLineEditTextInset, top, width, metrics.height());
    if (margins.left() != width) {
        margins.setLeft(width);
        _field->setTextMargins(margins);
    }
}

void FieldPrefix::paintEvent(QPaintEvent *)
{
    if (!_field)
        return;
    QPainter painter(this);
    painter.setFont(_field->font());
    painter.setPen(AppPalette::current().textMuted);
    painter.drawText(QPointF(0, QFontMetrics(_field->font()).ascent()), _text);
}

bool FieldPrefix::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::Polish:
        case QEvent::Show:
            place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_field_prefix.cpp"
