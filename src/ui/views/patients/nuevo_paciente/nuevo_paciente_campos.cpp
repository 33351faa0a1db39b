/*
 * Form widgets for the new-patient wizard: labelled fields, a picker button, a counter, chips and
 * a grid that places them in one or two columns. The tappable ones paint themselves on a
 * TapSurface and hold only what they show; a tap runs a callback, and the owner passes the new
 * state back through set, setValue or setSelected. Grilla works without a Qt layout: one method,
 * arrange, both measures and places its items, and a field whose help text appears or goes makes
 * the grid run it again through a LayoutRequest.
 */
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_campos.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/field_prefix.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/text_field_binding.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace nuevo_paciente {

namespace {

// Shared by Selector and Contador, so the two boxes line up when a grid puts them in one row.
constexpr int kFieldHeight = 48;
constexpr int kGap = 14;

} // namespace

// ---- Campo

Campo::Campo(const QString &label, bool required, QWidget *control, const QString &help, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _label = new TextLine(label, AppTextStyles::label(), PaletteRole::text, this);
    if (required) {
        _label->setRuns({{QStringLiteral(" *"), AppTextStyles::label(), PaletteRole::record}});
        _label->setAccessibleName(label + QStringLiteral(" obligatorio"));
    }
    column->addWidget(_label);
    column->addWidget(control);
    // The label names the text field it labels for screen readers.
    if (auto *texto = qobject_cast<CampoTexto *>(control); texto && texto->field()->accessibleName().isEmpty())
        texto->field()->setAccessibleName(label);
    _help = new TextLine(help, AppTextStyles::meta(), PaletteRole::textMuted, this);
    // A hidden widget takes no row in the box layout, nor the spacing of 6 before it, so a field
    // without help is shorter.
    _help->setVisible(!help.isEmpty());
    column->addWidget(_help);
}

// Showing or hiding the help changes the field's height, which reaches a surrounding Grilla as a
// LayoutRequest; there the rows are placed again.
void Campo::setHelp(const QString &help)
{
    _help->setText(help);
    _help->setVisible(!help.isEmpty());
}

// ---- CampoTexto

CampoTexto::CampoTexto(const QString &key, TextController *controller, const QString &hint, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _field = new QLineEdit;
    _field->setObjectName(key);
    _field->setFont(AppTextStyles::body().font());
    _field->setPlaceholderText(hint);
    InputFrame::makeBare(_field);
    _prefix = new FieldPrefix(_field, QString());
    auto *frame = new InputFrame(_field, this);
    row->addWidget(frame, 1);
    bindTextField(_field, controller);
    setFocusProxy(_field);
}

void CampoTexto::setPrefix(const QString &prefix)
{
    _prefix->setText(prefix);
}

QString CampoTexto::prefix() const
{
    return _prefix->text();
}

void CampoTexto::setHint(const QString &hint)
{
    _field->setPlaceholderText(hint);
}

// The class gets a star and the validator matches the whole text, so "[0-9]" becomes "[0-9]*":
// "12" passes, "1a" is refused and an empty field stays valid. Pass a single character class,
// since the star binds only to the last element: "ab" would become "ab*" and let only one a
// through.
void CampoTexto::setAllowed(const QString &characterClass)
{
    _field->setValidator(new QRegularExpressionValidator(QRegularExpression(characterClass + QStringLiteral("*")), _field));
}

// ---- Selector

Selector::Selector(std::function<void()> onTap, QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
{
    setAction(std::move(onTap));
    setAccessibleRole(QAccessible::Button);
    setFixedHeight(kFieldHeight);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 14, 0);
    row->addStretch();
    row->addWidget(new IconGlyph(AppIcon(LucideIcons::calendar), 18, ThemeColor(PaletteRole::textMuted), this));
}

void Selector::set(const QString &label, bool placeholder)
{
    _label = label;
    _placeholder = placeholder;
    setAccessibleName(label);
    update();
}

QSize Selector::sizeHint() const
{
    return {200, kFieldHeight};
}

void Selector::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel border on whole pixels, which keeps it sharp and
    // inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), InputFrame::kRadius, InputFrame::kRadius);
    painter.fillPath(shape, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(shape);
    paintStateLayer(painter, shape, palette.text);
    QFont font = AppTextStyles::sans(600, 15, 20).font();
    painter.setFont(font);
    painter.setPen(_placeholder ? palette.textMuted : palette.text);
    // The 44 on the right keeps the text clear of the icon: 14 of margin, 18 of icon and 12
    // between them. Longer labels end in an ellipsis inside that width.
    const QRect textRect = rect().adjusted(InputFrame::kPaddingH, 0, -44, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(_label, Qt::ElideRight, textRect.width()));
    paintFocusRing(painter, shape);
}

// ---- BotonContador

BotonContador::BotonContador(const QString &symbol, const QString &tooltip, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _symbol(symbol)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setAccessibleRole(QAccessible::Button);
    setFixedSize(32, 32);
}

void BotonContador::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, palette.surfaceMuted);
    paintStateLayer(painter, shape, palette.text);
    painter.setFont(AppTextStyles::sans(800, 17, 20).font());
    painter.setPen(hasAction() ? palette.text : palette.textMuted);
    painter.drawText(rect(), Qt::AlignCenter, _symbol);
    paintFocusRing(painter, shape);
}

// ---- Contador

Contador::Contador(std::function<void()> menos, std::function<void()> mas, QWidget *parent)
    : QWidget(parent), _menos(std::move(menos))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    _minus = new BotonContador(QStringLiteral("−"), QStringLiteral("Una menos"), this);
    _minus->setObjectName(QStringLiteral("nuevo-paciente-sesiones-menos"));
    _plus = new BotonContador(QStringLiteral("+"), QStringLiteral("Una más"), this);
    _plus->setObjectName(QStringLiteral("nuevo-paciente-sesiones-mas"));
    // The plus callback goes straight to its button because it is the same for all values; the
    // minus one is kept in _menos, since setValue takes it away and puts it back.
    _plus->setAction(std::move(mas));
    _valueLine = new TextLine(QStringLiteral("0"), AppTextStyles::sans(700, 16, 20), PaletteRole::text, this);
    _valueLine->setObjectName(QStringLiteral("nuevo-paciente-sesiones"));
    _valueLine->setAlignment(Qt::AlignCenter);
    row->addWidget(_minus, 0, Qt::AlignVCenter);
    row->addWidget(_valueLine, 1, Qt::AlignVCenter);
    row->addWidget(_plus, 0, Qt::AlignVCenter);
    setFixedHeight(kFieldHeight);
    // _value starts at -1, so this first call gets past the equality check and leaves the minus
    // button without an action at 0.
    setValue(0);
}

// Changes only what is shown and calls neither menos nor mas. Going from 0 to 1 gives the minus
// button its action, and going from 1 to 0 removes it, so a tap can't ask for fewer than none.
void Contador::setValue(int value)
{
    if (value == _value)
        return;
    _value = value;
    _valueLine->setText(QString::number(value));
    _minus->setAction(value > 0 ? _menos : std::function<void()>());
}

QSize Contador::sizeHint() const
{
    return {160, kFieldHeight};
}

void Contador::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), InputFrame::kRadius, InputFrame::kRadius);
    painter.fillPath(shape, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(shape);
}

// ---- Chip

Chip::Chip(const QString &label, QWidget *parent) : TapSurface(WithoutAction::inert, parent), _label(label)
{
    setAccessibleRole(QAccessible::Button);
    setAccessibleName(label);
    setFixedHeight(34);
}

void Chip::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    setAccessibleChecked(selected);
    update();
}

QSize Chip::sizeHint() const
{
    const QFontMetrics metrics(AppTextStyles::label().font());
    return {metrics.horizontalAdvance(_label) + 28, 34};
}

void Chip::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes the ends full semicircles: 34 high less the inset is 33,
    // so 16.5.
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(shape, _selected ? palette.text : palette.surface);
    if (!_selected) {
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(shape);
    }
    // The state layer takes the colour that contrasts with the fill; the text colour would vanish
    // on a selected chip, which is filled with it.
    paintStateLayer(painter, shape, _selected ? palette.surface : palette.text);
    painter.setFont(AppTextStyles::label().font());
    painter.setPen(_selected ? palette.surface : palette.text);
    painter.drawText(rect(), Qt::AlignCenter, _label);
    paintFocusRing(painter, shape);
}

// ---- Grilla

Grilla::Grilla(QList<QWidget *> items, Qt::Alignment rowAlignment, int twoFrom, QWidget *parent)
    : QWidget(parent), _items(std::move(items)), _alignment(rowAlignment), _twoFrom(twoFrom)
{
    // The grid becomes the parent and so deletes the items with itself. They get no layout; their
    // geometry comes from arrange.
    for (QWidget *item : _items)
        item->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int Grilla::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize Grilla::sizeHint() const
{
    const int w = std::max(width(), 320);
    return {w, arrange(w, false)};
}

bool Grilla::event(QEvent *event)
{
    // A field's help text came or went: place the rows again and tell the parent.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

void Grilla::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width(), true);
}

// Returns the total height at this width and moves the items only when apply is true, so measuring
// from heightForWidth leaves them where they are. Visibility isn't checked: a hidden item still
// holds its cell.
int Grilla::arrange(int width, bool apply) const
{
    const bool two = width >= _twoFrom;
    // _two is mutable for this assignment: it records the form in use, and a mere measurement must
    // not change what twoColumns answers.
    if (apply)
        _two = two;
    const int perRow = two ? 2 : 1;
    // At 614 each cell is (614 - 14) / 2 = 300. An odd remainder is dropped, so 615 also gives 300
    // and one pixel stays free at the right.
    const int cell = two ? (width - kGap) / 2 : width;
    int y = 0;
    for (int start = 0; start < _items.size(); start += perRow) {
        int rowHeight = 0;
        for (int i = start; i < std::min<int>(start + perRow, _items.size()); ++i) {
            QWidget *item = _items[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply) {
            for (int i = start; i < std::min<int>(start + perRow, _items.size()); ++i) {
                QWidget *item = _items[i];
                const int h = item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height();
                const int x = (i - start) * (cell + kGap);
                // In a row 70 high a control of 48 starts 11 lower when centred; with another
                // alignment it sits at the row's top.
                const int top = (_alignment & Qt::AlignVCenter) ? y + (rowHeight - h) / 2 : y;
                item->setGeometry(x, top, cell, h);
            }
        }
        y += rowHeight + kGap;
    }
    // Every row added a gap after itself, so the last is taken off: rows of 70 and 60 give 70 + 14
    // + 60 + 14 - 14 = 144. With no items y is 0 and the bound turns -14 into 0.
    return std::max(0, y - kGap);
}

QWidget *etiquetaConAccion(const QString &label, std::function<void()> action, const QString &key)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TextLine(label, AppTextStyles::label(), PaletteRole::text), 1);
    TextLink::Params link;
    link.text = QStringLiteral("Gestionar");
    link.style = AppTextStyles::label();
    link.underline = false;
    link.onPressed = std::move(action);
    auto *gestionar = new TextLink(link);
    gestionar->setObjectName(key);
    gestionar->setAccessibleName(QStringLiteral("Gestionar ") + label.toLower());
    layout->addWidget(gestionar);
    return row;
}

} // namespace nuevo_paciente
