/*
 * Builds a row from a stretching column of texts and an optional control, and paints the divider
 * itself. Whether there is a subtitle line is settled in the constructor.
 */
#include "ui/widgets/account/settings_row.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

SettingsRow::SettingsRow(Params params, QWidget *parent)
    : QWidget(parent), _control(params.control), _topDivider(params.topDivider)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(params.padding);
    row->setSpacing(params.gap);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    _title = new TextLine(params.title, AppDesktopText::title(), PaletteRole::text, this);
    texts->addWidget(_title);
    if (params.subtitle) {
        _subtitle = new TextLine(*params.subtitle, AppDesktopText::meta(), PaletteRole::textMuted, this);
        texts->addWidget(_subtitle);
    }
    row->addLayout(texts, 1);
    if (_control)
        row->addWidget(_control, 0, Qt::AlignVCenter);
}

// Changes the text of an existing line only; a row built without a subtitle stays as it is.
void SettingsRow::setSubtitle(const QString &subtitle)
{
    if (_subtitle)
        _subtitle->setText(subtitle);
}

void SettingsRow::paintEvent(QPaintEvent *)
{
    if (!_topDivider)
        return;
    QPainter painter(this);
    // The line lies in the row's own top pixel, over the padding, so a divider changes neither
    // height nor layout.
    painter.fillRect(QRect(0, 0, width(), 1), AppPalette::current().border);
}

#include "moc_settings_row.cpp"
