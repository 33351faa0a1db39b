/*
 * Fills a column with one row per session, or with a single text when there are none. fill()
 * empties the column first, so it can be called again with a new list, and the rows take their
 * texts from static functions of the view model and keep no link to the session. The face chosen
 * by the caller decides sizes, text styles, the chip's icon and where the dividing rules go.
 */
#include "ui/views/client_sessions/client_sessions_rows.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/client_sessions/client_sessions_view_model.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_date_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace client_sessions_rows {

namespace {

class Row final : public QWidget
{
public:
    Row(const models::MisSesionHorarioDto &session, bool ruleAbove, Face face) : _ruleAbove(ruleAbove)
    {
        setObjectName(QStringLiteral("client-sessions-row"));
        const bool desktop = face == Face::desktop;
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, desktop ? 14 : 12, 0, desktop ? 14 : 12);
        row->setSpacing(desktop ? 14 : 12);
        row->addWidget(new ClientDateTile(ClientSessionsViewModel::weekdayShort(session),
                                          ClientSessionsViewModel::dayOfMonth(session), desktop ? 52 : 48, false));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *time = new TextLine(ClientSessionsViewModel::timeText(session),
                                  desktop ? AppDesktopText::label() : AppTextStyles::label());
        time->setObjectName(QStringLiteral("client-sessions-time"));
        texts->addWidget(time);
        auto *detail = new TextLine(ClientSessionsViewModel::detail(session),
                                    desktop ? AppDesktopText::meta() : AppTextStyles::meta(), PaletteRole::textMuted);
        detail->setObjectName(QStringLiteral("client-sessions-detail"));
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        // One flag picks both the chip's tone and its icon, so the two agree; the icon is set on
        // the compact face only.
        const bool confirmed = session.isConfirmed();
        StatusChip::Params chip{.label = ClientSessionsViewModel::statusLabel(session),
                                .tone = confirmed ? StatusChipTone::primary : StatusChipTone::warn};
        if (!desktop)
            chip.icon = AppIcon(char16_t(confirmed ? 57452 : 57479));
        auto *status = new StatusChip(chip);
        status->setObjectName(QStringLiteral("client-sessions-status"));
        row->addWidget(status, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_ruleAbove)
            return;
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), AppPalette::current().border);
    }

private:
    bool _ruleAbove;
};

} // namespace

void fill(QVBoxLayout *column, const QList<models::MisSesionHorarioDto> &sessions, const QString &emptyText, Face face)
{
    // takeAt() returns null once the column is empty, which ends the loop, and it hands over the
    // item, which is why the item is deleted here. The widget is not owned by its item and goes
    // separately: hidden at once so it does not linger on screen, deleted later in case one of its
    // events is still being handled.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (sessions.isEmpty()) {
        auto *empty = new TextLine(emptyText, face == Face::desktop ? AppDesktopText::body() : AppTextStyles::body(),
                                   PaletteRole::textMuted);
        empty->setObjectName(QStringLiteral("client-sessions-empty"));
        empty->setContentsMargins(0, 12, 0, 12);
        column->addWidget(empty);
        return;
    }
    // On the desktop each row has a rule above it, on the compact face the first has none: three
    // sessions give three rules or two.
    for (qsizetype i = 0; i < sessions.size(); ++i)
        column->addWidget(new Row(sessions[i], face == Face::desktop || i > 0, face));
}

} // namespace client_sessions_rows
