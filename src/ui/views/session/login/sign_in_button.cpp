/*
 * Lays out and paints a sign-in button: a rounded surface with an optional leading widget and one
 * line of text, centred together. Pressing and the state layer come from TapSurface, which gets
 * its action through setAction. The leading widget is a real child placed by placeLeading, while
 * the text is painted in paintEvent, so the two must use the same width, gap and margin figures to
 * stay side by side.
 */
#include "ui/views/session/login/sign_in_button.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const AppTextStyle &labelStyle(bool compact)
{
    static const AppTextStyle bold = AppTextStyles::sans(700, 16, 22);
    return compact ? AppTextStyles::label() : bold;
}

} // namespace

// A theme role wins over the fixed colour. It is resolved at each paint, not stored.
QColor SignInButton::Colour::resolve() const
{
    if (role)
        return role->resolve();
    return fixed;
}

SignInButton::SignInButton(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params))
{
    setFixedHeight(int(std::ceil(_params.height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (_params.leading) {
        // Reparenting gives the button ownership, and Qt hides a widget when its parent changes,
        // hence the show. Mouse events pass through it, so a press on the icon reaches the button.
        _leading = _params.leading;
        _leading->setParent(this);
        _leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        _leading->show();
    }
    setAccessibleName(_params.label);
    setAction(_params.onPressed);
}

void SignInButton::setLabel(const QString &label)
{
    if (label == _params.label)
        return;
    _params.label = label;
    setAccessibleName(label);
    // The pair is centred, so a new text width also moves the leading widget.
    placeLeading();
    update();
}

void SignInButton::setOnPressed(std::function<void()> onPressed)
{
    _params.onPressed = std::move(onPressed);
    setAction(_params.onPressed);
    update();
}

double SignInButton::contentWidth() const
{
    const double text = TextLine::advance(_params.label, labelStyle(_params.labelStyleOfCompact));
    const double lead = _leading ? _leading->sizeHint().width() + _params.gap : 0;
    return text + lead;
}

QSize SignInButton::sizeHint() const
{
    return QSize(int(std::ceil(contentWidth() + 48)), int(std::ceil(_params.height)));
}

// Narrower than the content on purpose of layout: a square is enough, as paintEvent elides the
// label.
QSize SignInButton::minimumSizeHint() const
{
    return QSize(int(std::ceil(_params.height)), int(std::ceil(_params.height)));
}

void SignInButton::resizeEvent(QResizeEvent *event)
{
    TapSurface::resizeEvent(event);
    placeLeading();
}

// Keeps 16 free on each side. At width 300 with text 100, icon 20 and gap 8, the content is 128
// and x is 86; paintEvent then starts the text at 114, which is 86 + 20 + 8.
void SignInButton::placeLeading()
{
    if (!_leading)
        return;
    const QSize size = _leading->sizeHint();
    const double available = width() - 32;
    const double content = std::min(contentWidth(), available);
    const double x = (width() - content) / 2;
    _leading->setGeometry(int(std::round(x)), int(std::round((height() - size.height()) / 2.0)), size.width(),
                          size.height());
}

void SignInButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const double radius = std::min(_params.radius, height() / 2.0);
    QPainterPath shape;
    // The half-pixel inset puts the 1-wide edge line on whole pixels and keeps it inside the
    // widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const QColor background = _params.background.resolve();
    if (background.isValid())
        painter.fillPath(shape, background);
    if (_params.edge) {
        painter.setPen(QPen(_params.edge->resolve(), 1));
        painter.drawPath(shape);
    }
    const QColor content = _params.labelColour.resolve();
    paintStateLayer(painter, shape, content);

    const AppTextStyle &style = labelStyle(_params.labelStyleOfCompact);
    const double lead = _leading ? _leading->sizeHint().width() + _params.gap : 0;
    // Never below zero, even when the button is narrower than its margins and icon.
    const double available = std::max(0.0, width() - 32 - lead);
    const QFontMetricsF metrics(style.font());
    const QString text = metrics.elidedText(_params.label, Qt::ElideRight, available);
    const double textWidth = TextLine::advance(text, style);
    const double x = (width() - textWidth - lead) / 2 + lead;
    TextLine::paintLine(painter, QPointF(x, (height() - style.lineHeight()) / 2), text, style, content);
    // Back to full opacity, so the focus ring is not dimmed with the rest.
    painter.setOpacity(1);
    paintFocusRing(painter, shape);
}
