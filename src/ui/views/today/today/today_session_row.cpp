/*
 * Lays out one session of the day as a tappable line and picks its words and colours from the
 * session's status. The constructor works once: it maps the status to a dot and a label colour,
 * fills the layout from left to right, adds a retry button if one is due and hands the tap action
 * to the base class. Its texts are not updated afterwards, so a changed session needs a new row.
 * Only the background is decided later, in paintEvent, from the kept next flag and the hover
 * state.
 */
#include "ui/views/today/today/today_session_row.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/views/today/today/today_read_failures.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using models::TodaySession;
using models::TodaySessionStatus;

namespace {

class StatusDot : public QWidget
{
public:
    explicit StatusDot(QColor color) : _color(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor _color;
};

} // namespace

QString TodaySessionRow::statusLabel(const TodaySession &session)
{
    // Every status but upcoming returns from the switch; that one goes on to the last line, where
    // online picks between the two modalities.
    switch (session.status) {
    case TodaySessionStatus::noteReady:
        return QStringLiteral("Nota lista");
    case TodaySessionStatus::reviewNote:
        return QStringLiteral("Revisar nota");
    case TodaySessionStatus::next:
        return QStringLiteral("Próxima");
    case TodaySessionStatus::upcoming:
        break;
    case TodaySessionStatus::noteUnread:
        return QStringLiteral("No se pudo leer la nota");
    }
    return session.online ? QStringLiteral("Online") : QStringLiteral("Presencial");
}

TodaySessionRow::TodaySessionRow(Params params, QWidget *parent)
    : TapSurface(WithoutAction::inert, parent), _next(params.session.status == TodaySessionStatus::next)
{
    const TodaySession &session = params.session;
    const AppPalette &palette = AppPalette::current();
    // Muted is the starting value for both colours; noteReady and upcoming change the dot alone
    // and leave the words muted.
    QColor dot = palette.textMuted;
    ThemeColor labelColor = PaletteRole::textMuted;
    switch (session.status) {
    case TodaySessionStatus::noteReady:
        dot = QColor(0x2e, 0x9e, 0x6a);
        break;
    case TodaySessionStatus::reviewNote:
        dot = palette.ai;
        labelColor = PaletteRole::ai;
        break;
    case TodaySessionStatus::next:
        dot = palette.primary;
        labelColor = PaletteRole::primary;
        break;
    case TodaySessionStatus::upcoming:
        dot = palette.borderStrong;
        break;
    case TodaySessionStatus::noteUnread:
        dot = palette.danger;
        labelColor = PaletteRole::danger;
        break;
    }
    const QString label = statusLabel(session);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(new StatusDot(dot), 0, Qt::AlignVCenter);
    auto *time = new TextLine(session.startLabel + QStringLiteral(" – ") + session.endLabel,
                              AppDesktopText::metaStrong(), _next ? PaletteRole::text : PaletteRole::textMuted);
    time->setMaxLines(1);
    // A fixed width lines up the names of rows stacked above each other, whatever the digits of
    // their times.
    time->setFixedWidth(96);
    row->addWidget(time);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new TextLine(session.patientName, AppDesktopText::label());
    name->setMaxLines(1);
    name->setElide(true);
    auto *metaLine = new TextLine(params.meta, AppDesktopText::meta(), PaletteRole::textMuted);
    metaLine->setMaxLines(1);
    metaLine->setElide(true);
    texts->addWidget(name);
    texts->addWidget(metaLine);
    row->addLayout(texts, 1);
    auto *status = new TextLine(label, AppDesktopText::metaStrong(), labelColor);
    status->setMaxLines(1);
    status->setObjectName(QStringLiteral("today-session-status"));
    row->addWidget(status, 0, Qt::AlignVCenter);
    // Both are needed: a row with an unread note but no callback shows the words alone, and
    // retryButton() stays null.
    if (session.status == TodaySessionStatus::noteUnread && params.onRetry) {
        _retry = todayNoteRetryButton(std::move(params.onRetry), params.retrying,
                                      QStringLiteral("today-session-retry"));
        row->addWidget(_retry, 0, Qt::AlignVCenter);
    }
    setAccessibleName(session.startLabel + QLatin1Char(' ') + session.patientName + QLatin1Char(' ') + label);
    setAction(std::move(params.onTap));
}

void TodaySessionRow::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    if (!_next && !isHovered())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = palette.primary;
    border.setAlphaF(0.28);
    painter.setBrush(_next ? palette.primarySoft : palette.surfaceMuted);
    painter.setPen(_next ? QPen(border, 1) : Qt::NoPen);
    // The half-pixel inset keeps the 1-wide border inside the widget: for a row of 300 by 50 the
    // box runs from 0.5 to 299.5 and from 0.5 to 49.5, so no side of the line is cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

