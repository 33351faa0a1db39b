/*
 * Fills an AppCard with one vertical column: an optional heading, then the entries in the order
 * given. The column widget has to exist before the base class is built, so columnHolder creates it
 * bare and the constructor gives it a layout afterwards. Later entries go to the end of that same
 * layout.
 */
#include "ui/widgets/account/settings_card.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/ends_wrap.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

namespace {

QWidget *columnHolder()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("settings-card-column"));
    return column;
}

} // namespace

SettingsCard::SettingsCard(Params params, QWidget *parent)
    : AppCard(AppCard::Params{.child = columnHolder(), .padding = params.padding}, parent)
{
    QWidget *column = child();
    _column = new QVBoxLayout(column);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(params.gap);
    if (params.title) {
        _title = new TextLine(*params.title, params.titleStyle.value_or(AppDesktopText::headingSm()));
        _title->setHeading(true);
        // Without a trailing element the title itself is the heading line, so titleLine and
        // headingLine return the same widget.
        if (params.trailing)
            _heading = new EndsWrap(_title, params.trailing);
        else
            _heading = _title;
        _column->addWidget(_heading);
    } else if (params.trailing) {
        // Nothing to share a line with: the trailing element is not shown.
        params.trailing->deleteLater();
    }
    for (QWidget *entry : params.children)
        _column->addWidget(entry);
}

void SettingsCard::addChild(QWidget *entry)
{
    _column->addWidget(entry);
}

#include "moc_settings_card.cpp"
