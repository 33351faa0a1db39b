/*
 * Paints two sample pictures from fixed data, reading the current palette on each paint so that a
 * theme change needs only a repaint. The network drawing works in its own 100 × 80 units and lets
 * the painter scale them, while the avatar row advances from left to right in widget pixels.
 */
#include "ui/views/account/comunidad/comunidad_illustrations.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

ComunidadNetworkDrawing::ComunidadNetworkDrawing(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
}

void ComunidadNetworkDrawing::paintEvent(QPaintEvent *)
{
    // The graph in a 100 × 80 box: node centres and radii, the third highlighted.
    struct Node {
        double x, y, r;
    };
    static const std::array<Node, 5> nodes{{{14, 18, 7}, {50, 40, 12}, {86, 14, 8}, {24, 66, 6}, {80, 64, 9}}};
    static const std::array<std::pair<int, int>, 6> edges{{{0, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 3}, {2, 4}}};
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The smaller ratio makes the whole box fit. A 96 × 80 widget gives 0.96, so the drawing takes
    // 96 × 76.8 and moves down 1.6 to be centred.
    const double scale = std::min(width() / 100.0, height() / 80.0);
    painter.translate((width() - 100 * scale) / 2, (height() - 80 * scale) / 2);
    painter.scale(scale, scale);
    // Dividing by the scale cancels the painter's scaling, so the lines stay 1.2 pixels thick; the
    // floor of 0.01 prevents a division by zero in an empty widget.
    QPen dashed(palette.onPrimary, 1.2 / std::max(scale, 0.01));
    dashed.setDashPattern({3, 3});
    painter.setPen(dashed);
    for (const auto &[a, b] : edges)
        painter.drawLine(QPointF(nodes[a].x, nodes[a].y), QPointF(nodes[b].x, nodes[b].y));
    // The nodes come after the edges so that their discs cover the line ends, which run to the
    // centres.
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        painter.setBrush(i == 1 ? palette.ai : palette.onPrimary);
        painter.drawEllipse(QPointF(nodes[i].x, nodes[i].y), nodes[i].r, nodes[i].r);
    }
}

ComunidadAvatars::ComunidadAvatars(bool desktop, QWidget *parent) : QWidget(parent), _desktop(desktop)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(40);
}

QSize ComunidadAvatars::sizeHint() const
{
    return QSize(260, 40);
}

void ComunidadAvatars::paintEvent(QPaintEvent *)
{
    static const std::array<const char *, 5> initials{"MR", "JP", "LS", "AG", "CT"};
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = 36;
    const std::array<std::pair<QColor, QColor>, 3> pairs{
        {{palette.primarySoft, palette.primary}, {palette.aiSoft, palette.ai}, {palette.surfaceMuted, palette.text}}};
    double x = 0;
    const AppTextStyle &style = AppDesktopText::tag();
    for (std::size_t i = 0; i < initials.size(); ++i) {
        const QRectF box(x, 2, size, size);
        QPainterPath shape;
        if (_desktop)
            shape.addEllipse(box);
        else
            shape.addRoundedRect(box, 10, 10);
        // On desktop the three pairs repeat, so the fourth avatar takes the first pair again; in
        // the compact look only the third avatar has the primary pair.
        const auto &[fill, ink] = _desktop ? pairs[i % 3] : (i == 2 ? pairs[0] : pairs[2]);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(palette.surface, 2));
        painter.drawPath(shape);
        const QString text = QString::fromLatin1(initials[i]);
        const double w = TextLine::advance(text, style);
        TextLine::paintLine(painter, QPointF(x + (size - w) / 2, 2 + (size - style.lineHeight()) / 2), text, style, ink);
        // Each avatar starts 28 pixels after the one before and covers its last 8. After five, x
        // is 140 and the last avatar ends at 148, so the label at x + 16 leaves a gap of 8.
        x += size - 8;
    }
    TextLine::paintLine(painter, QPointF(x + 16, 2 + (size - style.lineHeight()) / 2), QStringLiteral("+ colegas"),
                        AppDesktopText::meta(), palette.textMuted);
}

#include "moc_comunidad_illustrations.cpp"
