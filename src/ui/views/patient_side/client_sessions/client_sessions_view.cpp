/*
 * Puts the sessions page together: it takes over the view model, gives LayoutHost a factory for
 * each of the two layouts and starts the load on the first show. The compact layout is defined
 * here and the desktop one in its own class; both read the same view model, so a change of layout
 * needs no new load. Each layout refreshes itself from the changed signal, and the view passes no
 * data between them.
 */
#include "ui/views/patient_side/client_sessions/client_sessions_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patient_side/client_sessions/client_sessions_desktop.h"
#include "ui/views/patient_side/client_sessions/client_sessions_rows.h"
#include "ui/views/patient_side/client_sessions/client_sessions_view_model.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_bottom_nav.h"

#include <QVBoxLayout>

namespace {

// The desktop layout spells out the same two sentences itself, so a change of wording has to be
// made in both places.
const QString kUpcomingEmpty = QStringLiteral("Todavía no tenés turnos próximos.");
const QString kPastEmpty = QStringLiteral("Todavía no tenés sesiones anteriores.");

// Works without Q_OBJECT because it declares no signals or slots of its own and connects through
// lambdas.
class ClientSessionsCompact final : public QWidget
{
public:
    explicit ClientSessionsCompact(ClientSessionsViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("client-sessions-compact"));
        auto *title = new TextLine(QStringLiteral("Sesiones"), AppTextStyles::displayLg());
        // The title and the two cards carry the same object names as in the desktop layout, so a
        // lookup by name works in either.
        title->setObjectName(QStringLiteral("client-sessions-shell"));
        title->setHeading(true);

        // One container for both sections, so that the skeleton and the failure notice can treat
        // them as a single block.
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        _upcoming = section(column, QStringLiteral("Próximas"), QStringLiteral("client-sessions-upcoming"));
        _past = section(column, QStringLiteral("Anteriores"), QStringLiteral("client-sessions-past"));
        _skeleton = new AppSkeleton(AppSkeleton::Params{.loading = true, .child = content});
        auto *failure = new LoadFailedNotice(vm, {.name = QStringLiteral("client-sessions-load-error"),
                                                  .message = QStringLiteral("No se pudieron cargar tus sesiones.")});
        // Never loaded: no "Todavía no tenés…" under the failure; she may have many.
        failure->withhold(_skeleton);

        auto *nav = new ClientBottomNav(ClientTab::sessions, [vm](ClientTab tab) { vm->selectTab(tab); });
        auto *screen =
            new AppScreen(AppScreen::Params{.children = {title, failure, _skeleton}, .bottomNavigation = nav});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        connect(vm, &ClientSessionsViewModel::changed, this, [this] { refresh(); });
        // Fills the lists at once, in case this layout is built when the sessions are already
        // loaded.
        refresh();
    }

private:
    // Adds a heading and an empty card to `column` and returns the layout inside the card, which
    // refresh() later fills with rows.
    static QVBoxLayout *section(QVBoxLayout *column, const QString &heading, const QString &key)
    {
        auto *title = new TextLine(heading, AppTextStyles::title());
        title->setHeading(true);
        column->addSpacing(8);
        column->addWidget(title);
        auto *body = new QWidget;
        auto *rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // The 4 above and below adds to a compact row's own margin of 12, which makes 16, the same
        // as at the sides.
        auto *card = new AppCard(AppCard::Params{.child = body, .padding = QMargins(16, 4, 16, 4)});
        card->setObjectName(key);
        column->addWidget(card);
        return rows;
    }

    void refresh()
    {
        _skeleton->setLoading(_vm->busy(ClientSessionsViewModel::contentKey()));
        client_sessions_rows::fill(_upcoming, _vm->upcoming(), kUpcomingEmpty, client_sessions_rows::Face::compact);
        client_sessions_rows::fill(_past, _vm->past(), kPastEmpty, client_sessions_rows::Face::compact);
    }

    ClientSessionsViewModel *_vm;
    AppSkeleton *_skeleton;
    QVBoxLayout *_upcoming;
    QVBoxLayout *_past;
};

} // namespace

// Takes ownership in both cases: a view model passed in is reparented to the view just like one
// created here, so the caller must not delete it.
ClientSessionsView::ClientSessionsView(ClientSessionsViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new ClientSessionsViewModel)
{
    setObjectName(QStringLiteral("client-sessions-view"));
    _viewModel->setParent(this);
    ClientSessionsViewModel *vm = _viewModel;
    _host = new LayoutHost([vm] { return new ClientSessionsCompact(vm); }, [vm] { return new ClientSessionsDesktop(vm); },
                           LayoutHost::Rule::windowWidth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
    bindReloadKey(this, _viewModel);
}

ClientSessionsView::~ClientSessionsView()
{
    // As a child object the view model is deleted only later, by the base destructor, so it is
    // still alive for this call.
    _viewModel->dispose();
}

void ClientSessionsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window's width decides the layout at once, so the page's controls
    // exist as soon as it is on screen.
    _host->refresh();
    // Show events come again each time the page is hidden and shown, but the load starts only with
    // the first. Showing the page again therefore does not repeat a failed load.
    if (_loaded)
        return;
    // Set before the load starts, so that another show event arriving during it cannot start a
    // second one.
    _loaded = true;
    core::spawn(_viewModel->load(), "ClientSessionsViewModel.load");
}
