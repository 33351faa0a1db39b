#include "ui/views/patient_side/client_sessions/client_sessions_rows.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patient_side/client_sessions/client_session_row.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

namespace client_sessions_rows {

namespace {

void replaceRows(QVBoxLayout *column, const QList<models::MisSesionHorarioDto> &sessions, const QString &emptyText,
                 Face face)
{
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
    for (qsizetype i = 0; i < sessions.size(); ++i)
        column->addWidget(new ClientSessionRow(sessions[i], face == Face::desktop || i > 0, face));
}

} // namespace

void fill(QVBoxLayout *column, const QList<models::MisSesionHorarioDto> &sessions, const QString &emptyText, Face face)
{
    // A row added to a shown container is shown on its own, and each such
    // show first lays the whole column out again: hundreds of rows cost as
    // many passes over hundreds of rows. Filled while hidden, the column is
    // shown, and laid out, once.
    QWidget *holder = column->parentWidget();
    const bool shown = holder && holder->isVisible();
    if (shown)
        holder->hide();
    replaceRows(column, sessions, emptyText, face);
    if (shown)
        holder->show();
}

} // namespace client_sessions_rows
