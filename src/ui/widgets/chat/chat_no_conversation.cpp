/*
 * Paints a rounded, bordered panel and lays an icon tile and a text line in its middle. The
 * constructor builds both children once; later text changes go straight to the text line, which
 * also serves as the store that text() reads from. Panel and tile look their colours up in the
 * current palette at every paint, so a repaint is enough to show another palette.
 */
#include "ui/widgets/chat/chat_no_conversation.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

class Tile final : public QWidget
{
public:
    // The fixed 56 by 56 size keeps the column from stretching the tile, whose corner radius of 16
    // and glyph size of 26 are constants too.
    explicit Tile(QWidget *parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(path, palette.primarySoft);
        AppIcon(LucideIcons::messageCircle).paint(painter, QRectF(rect()), 26, palette.primary);
    }
};

} // namespace

ChatNoConversation::ChatNoConversation(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-no-conversation"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    // This stretch and the equal one at the end share the spare height, which holds the tile and
    // text in the vertical middle.
    column->addStretch(1);
    _tile = new Tile(this);
    column->addWidget(_tile, 0, Qt::AlignHCenter);
    _text = new TextLine(text, AppTextStyles::body(), PaletteRole::textMuted, this);
    _text->setObjectName(QStringLiteral("chat-no-conversation-text"));
    _text->setAlignment(Qt::AlignHCenter);
    column->addWidget(_text);
    column->addStretch(1);
}

void ChatNoConversation::setText(const QString &text)
{
    _text->setText(text);
}

QString ChatNoConversation::text() const
{
    return _text->text();
}

void ChatNoConversation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    QPainterPath path;
    // A pen 1 wide is centred on its path, so the path is inset by half a pixel: in a panel 200
    // wide it runs from 0.5 to 199.5 and the stroke fills 0 to 200 without being clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(path, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(path);
}
