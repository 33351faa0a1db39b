/*
 * Lays a title over a muted explanation, with an optional control after them, and paints a
 * hairline along the top and bottom edges.
 */
#include "ui/widgets/common/desktop_setting_row.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

DesktopSettingRow::DesktopSettingRow(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-setting-row"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 14, 0, 14);
    row->setSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLine(title, AppDesktopText::title(), PaletteRole::text, this));
    texts->addWidget(new TextLine(subtitle, AppDesktopText::meta(), PaletteRole::textMuted, this));
    row->addLayout(texts, 1);
    // A null control is allowed and leaves the whole row to the texts; otherwise the layout makes
    // it a child of this row.
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void DesktopSettingRow::paintEvent(QPaintEvent *)
{
    const QColor line = AppPalette::current().surfaceMuted;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), line);
    // The last pixel row is height() - 1: a row 60 high has its lines at y 0 and y 59.
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

#include "moc_desktop_setting_row.cpp"
