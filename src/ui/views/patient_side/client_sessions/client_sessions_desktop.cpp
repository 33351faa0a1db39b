/*
 * Builds the desktop page of sessions once and afterwards only refills it. The view model's
 * changed signal drives refresh(), which sets the skeleton from the busy state, replaces the rows
 * in both cards and rewrites their counts. sessionsCard() hands back the row columns and count
 * lines through its out-parameters, so both cards must be built before the first refresh().
 */
#include "ui/views/patient_side/client_sessions/client_sessions_desktop.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/views/patient_side/client_sessions/client_sessions_rows.h"
#include "ui/views/patient_side/client_sessions/client_sessions_view_model.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_card_title.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/client_desktop_title.h"
#include "ui/widgets/patient_side/client_top_nav.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Returns a card without a parent, which the caller has to place in a layout or container. `rows`
// and `count` point into that card and live no longer than it does. The names of the title and the
// count are derived from `key`, for example "client-sessions-past-count".
QWidget *sessionsCard(const QString &title, const QString &key, QVBoxLayout **rows, TextLine **count)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *titleLine = new ClientCardTitle(title);
    titleLine->setObjectName(key + QStringLiteral("-title"));
    head->addWidget(titleLine, 1, Qt::AlignVCenter);
    *count = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    (*count)->setObjectName(key + QStringLiteral("-count"));
    // The count on the title's line, not at the top of the taller title.
    head->addWidget(*count, 0, Qt::AlignVCenter);
    column->addLayout(head);
    // The rows get a widget of their own because client_sessions_rows::fill() hides the column's
    // parent while it works. Placed directly in the body, they would take the title and the count
    // with them.
    auto *list = new QWidget;
    *rows = new QVBoxLayout(list);
    (*rows)->setContentsMargins(0, 0, 0, 0);
    (*rows)->setSpacing(0);
    column->addWidget(list);
    // A desktop row brings a margin of 14, so the space under the last row's content comes to 12 +
    // 14 = 26.
    auto *card = new AppCard(AppCard::Params{.child = body, .padding = QMargins(24, 20, 24, 12)});
    card->setObjectName(key);
    return card;
}

} // namespace

ClientSessionsDesktop::ClientSessionsDesktop(ClientSessionsViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("client-sessions-desktop"));
    ClientSessionsViewModel *vm = viewModel;
    _nav = new ClientTopNav(ClientTab::sessions, [vm](ClientTab tab) { vm->selectTab(tab); });
    auto *title = new ClientDesktopTitle(QStringLiteral("Sesiones"), QString(), 36);
    title->title()->setObjectName(QStringLiteral("client-sessions-shell"));
    auto *failure = new LoadFailedNotice(vm, {.name = QStringLiteral("client-sessions-load-error"),
                                              .message = QStringLiteral("No se pudieron cargar tus sesiones."),
                                              .desktop = true});
    QWidget *upcoming = sessionsCard(QStringLiteral("Próximas"), QStringLiteral("client-sessions-upcoming"), &_upcoming,
                                     &_upcomingCount);
    QWidget *past =
        sessionsCard(QStringLiteral("Anteriores"), QStringLiteral("client-sessions-past"), &_past, &_pastCount);
    // The minimum widths and the gap add up to 380 + 24 + 340 = 744, the least width at which the
    // cards stand side by side.
    auto *columns = new DesktopColumns(DesktopColumns::Params{.first = upcoming,
                                                              .second = past,
                                                              .firstFlex = 1,
                                                              .secondFlex = 1,
                                                              .firstMinWidth = 380,
                                                              .secondMinWidth = 340,
                                                              .gap = 24});
    columns->setObjectName(QStringLiteral("client-sessions-columns"));
    _skeleton = new AppSkeleton(AppSkeleton::Params{.loading = true, .child = columns});
    // Never loaded: no "Todavía no tenés…" under the failure; she may have many.
    failure->withhold(_skeleton);
    auto *page = new ClientDesktopPage(ClientDesktopPage::Params{.header = _nav, .children = {title, failure, _skeleton}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // Using this widget as the context ends the connection when the layout is destroyed, even if
    // the view model lives on.
    connect(vm, &ClientSessionsViewModel::changed, this, [this] { refresh(); });
    // Shows what the view model already holds, since a layout built after the load may get no
    // further signal.
    refresh();
}

// The rows are replaced whole on each change, so no pointer to a row may be kept from one call to
// the next.
void ClientSessionsDesktop::refresh()
{
    _skeleton->setLoading(_vm->busy(ClientSessionsViewModel::contentKey()));
    client_sessions_rows::fill(_upcoming, _vm->upcoming(), QStringLiteral("Todavía no tenés turnos próximos."),
                               client_sessions_rows::Face::desktop);
    client_sessions_rows::fill(_past, _vm->past(), QStringLiteral("Todavía no tenés sesiones anteriores."),
                               client_sessions_rows::Face::desktop);
    // Zero gives no text, because the sentence for an empty list already says it; 12 sessions give
    // "12".
    const auto countText = [](qsizetype n) { return n > 0 ? QString::number(n) : QString(); };
    _upcomingCount->setText(countText(_vm->upcoming().size()));
    _pastCount->setText(countText(_vm->past().size()));
}
