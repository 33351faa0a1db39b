/*
 * Builds the inside of the tile once and hands it to the card it derives from. `content` lays out
 * badges, texts and chevron in a box and gives back the two text lines through its reference
 * parameters. The constructor then passes that box, the tap callback and the padding on as the
 * card's own params.
 */
#include "ui/widgets/templates/template_tile.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Paints its text centred on a 22 by 22 disc. The text is neither shrunk nor elided, so it has to
// be short enough to fit.
class RoundBadge final : public QWidget
{
public:
    explicit RoundBadge(const QString &text, QWidget *parent = nullptr) : QWidget(parent), _text(text)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::primarySoft).resolve());
        painter.drawEllipse(rect());
        painter.setPen(ThemeColor(PaletteRole::primary).resolve());
        painter.setFont(AppTextStyles::tag().font());
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

// Points `title` and `subtitle` at widgets inside the returned box, so both are valid only as long
// as that box lives. The box has no parent yet: the caller has to hand it on.
QWidget *content(const TemplateTile::Params &params, TextLine *&title, TextLine *&subtitle)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (!params.badges.isEmpty()) {
        auto *badges = new QHBoxLayout;
        badges->setSpacing(3);
        for (const QString &badge : params.badges)
            badges->addWidget(new RoundBadge(badge));
        row->addLayout(badges);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    title = new TextLine(params.title, AppTextStyles::titleSm(), PaletteRole::text);
    title->setObjectName(QStringLiteral("template-tile-title"));
    title->setMaxLines(1);
    title->setElide(true);
    // The stretch gives the title the spare width, so the pill keeps its own size at the right.
    titleRow->addWidget(title, 1);
    if (!params.pill.isEmpty()) {
        auto *pill = new StatusChip({.label = params.pill, .tone = StatusChipTone::primary});
        pill->setObjectName(QStringLiteral("template-tile-pill"));
        titleRow->addWidget(pill, 0, Qt::AlignVCenter);
    }
    texts->addLayout(titleRow);
    subtitle = new TextLine(params.subtitle, AppTextStyles::meta(), PaletteRole::textMuted);
    subtitle->setObjectName(QStringLiteral("template-tile-subtitle"));
    subtitle->setMaxLines(1);
    subtitle->setElide(true);
    // Ignored keeps the text's own width out of the layout's reckoning, so a long detail is cut
    // instead of widening the tile.
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    subtitle->setVisible(!params.subtitle.isEmpty());
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addWidget(new IconGlyph(AppIcon(LucideIcons::chevronRight), 18.0, PaletteRole::textMuted), 0,
                   Qt::AlignVCenter);
    return box;
}

} // namespace

TemplateTile::TemplateTile(Params params, QWidget *parent) : AppCard({}, parent)
{
    // The base was built with empty params; the real ones follow in setParams, once the child
    // exists.
    QWidget *child = content(params, _title, _subtitle);
    AppCard::Params card;
    card.child = child;
    card.onTap = std::move(params.onTap);
    card.padding = QMargins(14, 14, 14, 14);
    setParams(card);
}

#include "moc_template_tile.cpp"
