/*
 * Paints a row of square badges, one for each label, without child widgets. sizeHint and
 * paintEvent both work from kBox and kGap, so the fixed size matches what is drawn. setSelected
 * switches the colours of the whole row and asks for a repaint.
 */
#include "ui/widgets/common/desktop_list_badges.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

DesktopListBadges::DesktopListBadges(Params params, QWidget *parent) : QWidget(parent), _params(params)
{
    setObjectName(QStringLiteral("desktop-list-badges"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The tile's title says what they mean; read aloud they would only be noise.
    setAccessibleName(QString());
    setAccessibleDescription(QString());
}

QSize DesktopListBadges::sizeHint() const
{
    const auto count = int(_params.labels.size());
    // Three labels take 3 * 22 + 2 * 3 = 72. Without labels the width is 0 rather than -3, but the
    // height stays 22.
    return QSize(count > 0 ? count * kBox + (count - 1) * kGap : 0, kBox);
}

void DesktopListBadges::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    update();
}

void DesktopListBadges::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTextStyle style = AppDesktopText::label().withSize(12, 16);
    // Selection wins over custom colours too; otherwise the colour from the params applies, and
    // then the default role.
    const QColor background =
        (_selected ? ThemeColor(PaletteRole::primary) : _params.backgroundColor.value_or(PaletteRole::primarySoft)).resolve();
    const QColor text =
        (_selected ? ThemeColor(PaletteRole::onPrimary) : _params.textColor.value_or(PaletteRole::primary)).resolve();
    for (qsizetype i = 0; i < _params.labels.size(); ++i) {
        // Badges start 25 apart, so the third one is at x = 50.
        const QRectF box(i * (kBox + kGap), 0, kBox, kBox);
        QPainterPath shape;
        shape.addRoundedRect(box, 7, 7);
        painter.fillPath(shape, background);
        const QString &label = _params.labels[i];
        const double width = TextLine::advance(label, style);
        // Centred by the measured width: a text 10 wide starts 6 inside its box. One wider than 22
        // gets a negative offset and runs over both sides.
        TextLine::paintLine(painter, QPointF(box.left() + (kBox - width) / 2, box.top() + (kBox - style.lineHeight()) / 2),
                            label, style, text);
    }
}

#include "moc_desktop_list_badges.cpp"
