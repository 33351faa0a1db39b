/*
 * Shows a numbered circle beside a column of one or two text lines. The lines are child widgets in
 * a layout, while the circle and its number are painted by the widget itself, so the layout's left
 * margin and the minimum height have to keep room for them. An empty subtitle switches the whole
 * step to a smaller circle and other text styles.
 */
#include "ui/widgets/common/numbered_step.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QVBoxLayout>

NumberedStep::NumberedStep(Params params, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(2);
    _title = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text, this);
    _title->setObjectName(QStringLiteral("numbered-step-title"));
    _subtitle = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
    _subtitle->setObjectName(QStringLiteral("numbered-step-subtitle"));
    column->addWidget(_title);
    column->addWidget(_subtitle);
    // Takes up spare height, so the lines stay at the top beside the circle.
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setParams(std::move(params));
}

void NumberedStep::setParams(Params params)
{
    _params = std::move(params);
    const bool withSubtitle = !_params.subtitle.isEmpty();
    _title->setText(_params.title);
    _title->setStyle(withSubtitle ? AppTextStyles::sans(700, 15, 22) : AppTextStyles::body());
    _subtitle->setText(_params.subtitle);
    _subtitle->setVisible(withSubtitle);
    // The text column starts 12 right of the circle; a lone title 3 below the top.
    layout()->setContentsMargins(int(circleDiameter()) + 12, withSubtitle ? 0 : 3, 0, 0);
    // The layout knows nothing of the painted circle; without this a short text could leave it cut
    // off at the bottom.
    setMinimumHeight(int(circleDiameter()));
    setAccessibleName(QString::number(_params.number) + QStringLiteral(". ") + _params.title);
    update();
}

void NumberedStep::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double d = circleDiameter();
    const QRectF circle(0, 0, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.surfaceMuted);
    painter.drawEllipse(circle);
    const AppTextStyle style = AppTextStyles::sans(800, _params.subtitle.isEmpty() ? 13 : 15, 20);
    const QString text = QString::number(_params.number);
    // Centres the number by its measured width, and by 10 as half of the style's 20: in a circle
    // of 28 the line starts at 14 - 10 = 4.
    const double w = TextLine::advance(text, style);
    TextLine::paintLine(painter, QPointF(circle.center().x() - w / 2, circle.center().y() - 10), text, style,
                        palette.text);
}

#include "moc_numbered_step.cpp"
