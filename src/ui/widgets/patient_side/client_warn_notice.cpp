/*
 * Shows a warning as a rounded, tinted box with an icon and a text. The constructor lays out the
 * two children, paintEvent fills the box behind them, and the string lives in the text line alone,
 * which setText and text pass through to.
 */
#include "ui/widgets/patient_side/client_warn_notice.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ClientWarnNotice::ClientWarnNotice(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("client-warn-notice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSideInset, kEndInset, kSideInset, kEndInset);
    row->setSpacing(kGap);
    auto *iconBox = new QVBoxLayout;
    // The top margin sets the icon 13 below the box's top, the 12 of the row's inset plus this 1.
    iconBox->setContentsMargins(0, kIconDrop, 0, 0);
    iconBox->setSpacing(0);
    _icon = new IconGlyph(AppIcon(LucideIcons::alertTriangle), kIconSize, ThemeColor(PaletteRole::warning));
    _icon->setObjectName(QStringLiteral("client-warn-notice-icon"));
    _icon->setFixedSize(kIconSize, kIconSize);
    iconBox->addWidget(_icon);
    // The stretch takes the height left under the icon, so the icon stays at the top when the text
    // is taller.
    iconBox->addStretch(1);
    row->addLayout(iconBox);
    _text = new TextLine(text, AppTextStyles::sans(500, 13, 19), PaletteRole::text);
    _text->setObjectName(QStringLiteral("client-warn-notice-text"));
    row->addWidget(_text, 1);
}

void ClientWarnNotice::setText(const QString &text)
{
    _text->setText(text);
}

QString ClientWarnNotice::text() const
{
    return _text->text();
}

void ClientWarnNotice::paintEvent(QPaintEvent *)
{
    // The colour is read from the current palette at each paint, so none is stored.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(box, AppPalette::current().warningSoft);
}

#include "moc_client_warn_notice.cpp"
