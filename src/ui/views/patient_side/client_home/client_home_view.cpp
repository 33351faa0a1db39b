/*
 * Shows the home page in one of two layouts that work on the same view model, and loads its data
 * on first show. ClientHomeView owns the model, gives it a factory for the answers dialog and lets
 * a LayoutHost build the compact page or the desktop one. The compact page, defined here, builds
 * its frame once, then follows the model's changed signal through refresh(). That updates texts in
 * place and rebuilds the session widgets only when their key changes. The view's destructor
 * disposes the model.
 */
#include "ui/views/patient_side/client_home/client_home_view.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patient_side/client_home/client_answers_dialog.h"
#include "ui/views/patient_side/client_home/client_home_desktop.h"
#include "ui/views/patient_side/client_home/client_home_view_model.h"
#include "ui/views/patient_side/client_home/client_unread_pill.h"
#include "ui/widgets/agenda/booking_zone_notice.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_bottom_nav.h"
#include "ui/widgets/patient_side/client_date_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr char16_t kConfirmedIcon = 57452;
constexpr char16_t kPendingIcon = 57479;
constexpr char16_t kBellIcon = 57433;

StatusChip *statusChip(const models::ReservationDto &reservation)
{
    // One flag picks both icon and tone, so the two always agree. The desktop's chip is built the
    // same way but without an icon.
    const bool confirmed = ClientHomeViewModel::isConfirmed(reservation);
    return new StatusChip(StatusChip::Params{.label = ClientHomeViewModel::statusLabel(reservation),
                                             .icon = AppIcon(confirmed ? kConfirmedIcon : kPendingIcon),
                                             .tone = confirmed ? StatusChipTone::primary : StatusChipTone::warn});
}

QWidget *dateTile(const models::ReservationDto &reservation, double size, bool highlighted)
{
    // Weekday and number come from the same converted start, so both belong to the same displayed
    // day.
    const core::CivilDateTime start = ClientHomeViewModel::displayStart(reservation);
    return new ClientDateTile(ClientHomeViewModel::weekdayShort(start.date()), QString::number(start.date().day()), size,
                              highlighted);
}

// Empties a layout completely, unlike the desktop page, which keeps a stretch. It removes widgets
// that sit directly in the layout; those inside a nested layout would stay behind, so the two
// layouts it is used on must receive plain widgets only.
void clear(QLayout *layout)
{
    // takeAt(0) returns null once nothing is left, which ends the loop. Each item taken belongs to
    // this function and is freed below, separately from its widget.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater(), widget->hide();
        delete item;
    }
}

// One row of "Tus sesiones": tapping it moves that appointment.
class SessionRow final : public TapSurface
{
public:
    // The row starts without an action and gets one at the end, when its contents are in place.
    // ruleAbove is fixed for the row's lifetime, because a change in the list replaces the rows.
    SessionRow(ClientHomeViewModel *vm, const models::ReservationDto &reservation, bool ruleAbove)
        : TapSurface(WithoutAction::inert), _ruleAbove(ruleAbove)
    {
        setObjectName(QStringLiteral("client-home-session-row"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 12, 0, 12);
        row->setSpacing(12);
        row->addWidget(dateTile(reservation, 48, false));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *time = new TextLine(ClientHomeViewModel::timeRange(reservation), AppTextStyles::label());
        time->setObjectName(QStringLiteral("client-home-session-time"));
        texts->addWidget(time);
        auto *detail = new TextLine(ClientHomeViewModel::shortModality(reservation) + QStringLiteral(" · con ")
                                        + vm->therapistFirstName(),
                                    AppTextStyles::meta(), PaletteRole::textMuted);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        row->addWidget(statusChip(reservation), 0, Qt::AlignVCenter);
        // Taps on the tile, texts or chip have to land on the row itself. Only children already
        // parented to the row are found, so this stays after the last one is added.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A copy for the action, which runs long after the reference passed to this constructor
        // has ended.
        const models::ReservationDto target = reservation;
        setAction([vm, target] { vm->reschedule(target); });
        setAccessibleName(ClientHomeViewModel::sessionRowName(reservation));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        TapSurface::paintEvent(event);
        // The line is drawn over the base painting and only when there is a row above, so the
        // first row leaves the card's top edge clear.
        if (_ruleAbove) {
            QPainter painter(this);
            painter.fillRect(QRect(0, 0, width(), 1), AppPalette::current().border);
        }
    }

private:
    bool _ruleAbove;
};

// The compact page: greeting, next appointment, "Agendar otra sesión", the
// sessions, the chat and the submitted answers.
class ClientHomeCompact final : public QWidget
{
public:
    // Builds the parts from top to bottom, with empty texts where the model supplies them. The
    // pointers that refresh() uses are all set before it is called at the end.
    explicit ClientHomeCompact(ClientHomeViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("client-home-compact"));

        // 1. Header.
        auto *header = new QWidget;
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        auto *brand = new TextLine(QStringLiteral("Halvora"), AppTextStyles::overline(), PaletteRole::primary);
        brand->setUpperCase(true);
        titles->addWidget(brand);
        // Filled by refresh(). It is marked as a heading because it serves as the page's title.
        _greeting = new TextLine(QString(), AppTextStyles::displayLg());
        _greeting->setObjectName(QStringLiteral("client-home-shell"));
        _greeting->setHeading(true);
        titles->addWidget(_greeting);
        headerRow->addLayout(titles, 1);
        auto *bell = new CircleIconButton(CircleIconButton::Params{
            .icon = AppIcon(kBellIcon), .label = QStringLiteral("Notificaciones"), .onTap = [vm] { vm->openNotifications(); }});
        bell->setObjectName(QStringLiteral("client-home-notifications"));
        headerRow->addWidget(bell, 0, Qt::AlignTop);

        // 2. Next appointment (rebuilt when it changes).
        _nextHolder = new QWidget;
        _nextLayout = new QVBoxLayout(_nextHolder);
        _nextLayout->setContentsMargins(0, 0, 0, 0);

        // 3. Book another.
        auto *another = new AppButton(AppButton::Params{
            .label = QStringLiteral("Agendar otra sesión"), .onPressed = [vm] { vm->bookAnother(); }, .fullWidth = true});
        another->setObjectName(QStringLiteral("client-home-agendar-otra"));

        // 4. The sessions.
        auto *sectionRow = new QWidget;
        auto *section = new QHBoxLayout(sectionRow);
        section->setContentsMargins(0, 8, 0, 0);
        auto *sectionTitle = new TextLine(QStringLiteral("Tus sesiones"), AppTextStyles::title());
        sectionTitle->setHeading(true);
        section->addWidget(sectionTitle, 1, Qt::AlignVCenter);
        auto *all = new AppButton(AppButton::Params{.label = QStringLiteral("Ver todas"),
                                                    .onPressed = [vm] { vm->openSessions(); },
                                                    .variant = AppButtonVariant::text});
        all->setObjectName(QStringLiteral("client-home-ver-todas"));
        section->addWidget(all, 0, Qt::AlignVCenter);
        auto *sessionsBody = new QWidget;
        _sessionsLayout = new QVBoxLayout(sessionsBody);
        _sessionsLayout->setContentsMargins(0, 0, 0, 0);
        // No spacing between rows: each brings its own 12 pixel margins, and the rule has to lie
        // exactly on the border between two rows.
        _sessionsLayout->setSpacing(0);
        auto *sessionsCard = new AppCard(AppCard::Params{.child = sessionsBody, .padding = QMargins(16, 4, 16, 4)});
        sessionsCard->setObjectName(QStringLiteral("client-home-sessions"));

        // 5. The chat.
        auto *chatBody = new QWidget;
        auto *chatRow = new QHBoxLayout(chatBody);
        chatRow->setContentsMargins(0, 0, 0, 0);
        chatRow->setSpacing(12);
        // The initials are needed to construct the avatar; refresh() sets them again, since the
        // therapist may not be known yet at this point.
        _chatAvatar = new AppAvatar(AppAvatar::Params{.initials = vm->therapistInitials(), .size = 44});
        chatRow->addWidget(_chatAvatar);
        auto *chatTexts = new QVBoxLayout;
        chatTexts->setSpacing(2);
        _chatTitle = new TextLine(QString(), AppTextStyles::label());
        chatTexts->addWidget(_chatTitle);
        _chatPreview = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        _chatPreview->setObjectName(QStringLiteral("client-home-chat-preview"));
        // One elided line, so the height of the card does not depend on the length of the last
        // message.
        _chatPreview->setMaxLines(1);
        _chatPreview->setElide(true);
        chatTexts->addWidget(_chatPreview);
        chatRow->addLayout(chatTexts, 1);
        _unread = new ClientUnreadPill;
        chatRow->addWidget(_unread, 0, Qt::AlignVCenter);
        auto *chatCard = new AppCard(AppCard::Params{.child = chatBody, .onTap = [vm] { vm->openChat(); }});
        chatCard->setObjectName(QStringLiteral("client-home-chat"));

        // 6. The submitted answers.
        auto *intakeBody = new QWidget;
        auto *intakeRow = new QHBoxLayout(intakeBody);
        intakeRow->setContentsMargins(0, 0, 0, 0);
        auto *intakeTexts = new QVBoxLayout;
        intakeTexts->setSpacing(2);
        _intakeTitle = new TextLine(QString(), AppTextStyles::label());
        intakeTexts->addWidget(_intakeTitle);
        _intakeDate = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        intakeTexts->addWidget(_intakeDate);
        intakeRow->addLayout(intakeTexts, 1);
        auto *chevron = new IconGlyph(AppIcon(LucideIcons::chevronRight), 20, ThemeColor(PaletteRole::textMuted));
        intakeRow->addWidget(chevron, 0, Qt::AlignVCenter);
        _intakeCard = new AppCard(AppCard::Params{
            .child = intakeBody, .onTap = [vm] { core::spawn(vm->openAnswers(false), "ClientHomeViewModel.openAnswers"); }});
        _intakeCard->setObjectName(QStringLiteral("client-home-mis-respuestas"));

        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(16);
        // The braced list needs a single element type, hence the casts to QWidget. The order of
        // the list is the order on screen.
        for (QWidget *child : {_nextHolder, static_cast<QWidget *>(another), sectionRow,
                               static_cast<QWidget *>(sessionsCard), static_cast<QWidget *>(chatCard),
                               static_cast<QWidget *>(_intakeCard)})
            columnLayout->addWidget(child);
        // Only the cards are under the skeleton. The header stays outside it, as does the failure
        // notice, which has to be readable while the cards are withheld.
        _skeleton = new AppSkeleton(AppSkeleton::Params{.loading = true, .child = column});
        auto *failure = new LoadFailedNotice(vm, {.name = QStringLiteral("client-home-load-error"),
                                                  .message = QStringLiteral("No se pudo cargar tu inicio.")});
        // Never loaded: no "Todavía no tenés sesiones agendadas." under the failure.
        failure->withhold(_skeleton);

        auto *nav = new ClientBottomNav(ClientTab::home, [vm](ClientTab tab) { vm->selectTab(tab); });
        auto *screen =
            new AppScreen(AppScreen::Params{.children = {header, failure, _skeleton}, .bottomNavigation = nav});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        // The next session and the rows of "Tus sesiones" come with their
        // data, after the cards below them were built: Tab reads the page
        // from the top, every row in its place, as on the desktop.
        core::FocusKeeper::keepOrder(this, [header, this, another, sectionRow, sessionsCard, chatCard, nav] {
            return QList<QWidget *>{header, _nextHolder, another, sectionRow, sessionsCard, chatCard, _intakeCard, nav};
        });
        // Tied to this widget, so the connection goes away with the page when it is destroyed.
        connect(vm, &ClientHomeViewModel::changed, this, [this] { refresh(); });
        // Fills the page from whatever the model holds already; a page built after the data
        // arrived gets no further signal for it.
        refresh();
    }

private:
    // Runs on each change of the model, chat changes included, so it has to be cheap: texts are
    // overwritten, while the session widgets are left alone unless their key differs.
    void refresh()
    {
        _skeleton->setLoading(_vm->busy(ClientHomeViewModel::contentKey()));
        _greeting->setText(_vm->greeting());

        const QList<models::ReservationDto> upcoming = _vm->upcomingSessions();
        const QString signature = _vm->sessionCardsKey();
        // The stored key starts as a one-character string, so the first call rebuilds even if the
        // model's key is empty. Anything the session cards show must be covered by the key, or a
        // change to it would not appear.
        if (signature != _shownSessions) {
            _shownSessions = signature;
            rebuildSessions(upcoming);
        }

        // setParams() replaces all parameters, so the size of 44 is given again along with the
        // initials.
        _chatAvatar->setParams(AppAvatar::Params{.initials = _vm->therapistInitials(), .size = 44});
        _chatTitle->setText(QStringLiteral("Chat con ") + _vm->therapistFirstName());
        _chatPreview->setText(_vm->chatPreviewText());
        _unread->setCount(_vm->unreadChatCount());

        // Hidden while there is no completed intake; the two texts are written regardless, ready
        // for when the card appears.
        _intakeCard->setVisible(_vm->hasCompletedIntake());
        _intakeTitle->setText(_vm->intakeCardTitle());
        _intakeDate->setText(_vm->completedFormDateLabel() + QStringLiteral(" · Ver respuestas"));
    }

    // Replaces the contents of the holder and of the sessions card. The argument has to be the
    // list that belongs to the key just stored, which is why refresh() reads both together.
    void rebuildSessions(const QList<models::ReservationDto> &upcoming)
    {
        clear(_nextLayout);
        clear(_sessionsLayout);
        ClientHomeViewModel *vm = _vm;
        if (!upcoming.isEmpty()) {
            // The first upcoming session is taken as the next one, so this relies on the model
            // giving the list in order of time.
            const models::ReservationDto next = upcoming.first();
            auto *body = new QWidget;
            auto *column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            auto *top = new QHBoxLayout;
            auto *caption = new TextLine(QStringLiteral("Próxima sesión"), AppTextStyles::overline(), PaletteRole::textMuted);
            caption->setUpperCase(true);
            top->addWidget(caption, 1);
            top->addWidget(statusChip(next));
            column->addLayout(top);
            auto *middle = new QHBoxLayout;
            middle->setSpacing(14);
            middle->addWidget(dateTile(next, 64, true), 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *time = new TextLine(ClientHomeViewModel::timeRange(next), AppTextStyles::title());
            time->setObjectName(QStringLiteral("client-home-next-time"));
            texts->addWidget(time);
            // The title comes from the model for this session, where the desktop card writes "Con"
            // and the therapist's name.
            texts->addWidget(new TextLine(vm->sessionTitle(next), AppTextStyles::body()));
            auto *modality = new TextLine(ClientHomeViewModel::modalityLabel(next), AppTextStyles::meta(), PaletteRole::textMuted);
            modality->setObjectName(QStringLiteral("client-home-next-modality"));
            texts->addWidget(modality);
            middle->addLayout(texts, 1);
            column->addLayout(middle);
            // Shown only if the zones differ at the time of this appointment. The notice gets
            // instants, which do not depend on the zone chosen for display.
            if (ClientHomeViewModel::zoneDiffersAt(next))
                column->addWidget(new BookingZoneNotice(BookingZoneNotice::Params{
                    .start = core::Instant::fromQDateTime(next.startDate()),
                    .end = core::Instant::fromQDateTime(next.endDate()),
                    .showSummary = true}));
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(10);
            auto *write = new AppButton(AppButton::Params{.label = QStringLiteral("Escribir a ") + vm->therapistFirstName(),
                                                          .onPressed = [vm] { vm->openChat(); },
                                                          .variant = AppButtonVariant::secondary,
                                                          .fullWidth = true});
            write->setObjectName(QStringLiteral("client-home-escribir"));
            auto *move = new AppButton(AppButton::Params{.label = QStringLiteral("Reprogramar"),
                                                         .onPressed = [vm] { vm->reschedule(); },
                                                         .variant = AppButtonVariant::secondary,
                                                         .fullWidth = true});
            move->setObjectName(QStringLiteral("client-home-reprogramar"));
            // Equal stretch factors give the two buttons the same width, whatever the length of
            // the therapist's name.
            buttons->addWidget(write, 1);
            buttons->addWidget(move, 1);
            column->addLayout(buttons);
            auto *card = new AppCard(AppCard::Params{.child = body});
            card->setObjectName(QStringLiteral("client-home-next"));
            _nextLayout->addWidget(card);
        }
        // An empty but visible holder would still count as an item of the column and add a second
        // gap of 16 pixels above the button, so it is hidden.
        _nextHolder->setVisible(!upcoming.isEmpty());

        if (upcoming.isEmpty()) {
            auto *empty = new TextLine(QStringLiteral("Todavía no tenés sesiones agendadas."), AppTextStyles::body(),
                                       PaletteRole::textMuted);
            empty->setObjectName(QStringLiteral("client-home-sessions-empty"));
            // The same 12 pixels above and below as a session row has, so the card keeps its look
            // with only this line in it.
            empty->setContentsMargins(0, 12, 0, 12);
            _sessionsLayout->addWidget(empty);
            return;
        }
        // The next session is listed again here, unlike on the desktop, where the list leaves it
        // out. Three upcoming sessions give three rows, with rules above the second and the third.
        for (qsizetype i = 0; i < upcoming.size(); ++i)
            _sessionsLayout->addWidget(new SessionRow(vm, upcoming[i], i > 0));
    }

    // Not owned: the model belongs to ClientHomeView, and both layouts may use it.
    ClientHomeViewModel *_vm;
    TextLine *_greeting;
    // The holder is kept besides its layout because refreshing also has to show or hide it as a
    // whole.
    QWidget *_nextHolder;
    QVBoxLayout *_nextLayout;
    QVBoxLayout *_sessionsLayout;
    AppAvatar *_chatAvatar;
    TextLine *_chatTitle;
    TextLine *_chatPreview;
    ClientUnreadPill *_unread;
    AppCard *_intakeCard;
    TextLine *_intakeTitle;
    TextLine *_intakeDate;
    AppSkeleton *_skeleton;
    // Key of the session widgets now on screen, compared in refresh() and replaced just before a
    // rebuild.
    QString _shownSessions = QStringLiteral("\x01");
};

} // namespace

// Takes over the model passed in, or creates one when given null, so _viewModel is set in either
// case before the page builders capture it.
ClientHomeView::ClientHomeView(ClientHomeViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new ClientHomeViewModel)
{
    setObjectName(QStringLiteral("client-home-view"));
    // Ownership moves to the view for a model passed in as well, so the caller must not delete it
    // afterwards.
    _viewModel->setParent(this);
    ClientHomeViewModel *vm = _viewModel;
    // The model opens the dialog through this factory and so needs no knowledge of the widget
    // class. The dialog is returned without a parent, which leaves placing it to the caller.
    vm->setAnswersDialogFactory([](const QString &title, const QList<ClientAnswerPair> &pairs) -> QWidget * {
        return new ClientAnswersDialog(title, pairs);
    });
    // Both builders capture the same model, so a switch of layout loses no data: the new page
    // reads the current state in its constructor.
    _host = new LayoutHost([vm] { return new ClientHomeCompact(vm); }, [vm] { return new ClientHomeDesktop(vm); },
                           LayoutHost::Rule::windowWidth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
    bindReloadKey(this, vm);
}

ClientHomeView::~ClientHomeView()
{
    // Runs in the destructor body, before the base class deletes the children, so the model is
    // still a complete object when it is disposed.
    _viewModel->dispose();
}

void ClientHomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window's width decides the layout at once, so the page's controls
    // exist as soon as it is on screen.
    _host->refresh();
    // A page can be hidden and shown many times. The layout is checked on each show, but the load
    // is started on the first one only.
    if (_loaded)
        return;
    // Set before the task starts, so a second show event during the load does not start another.
    _loaded = true;
    core::spawn(_viewModel->load(), "ClientHomeViewModel.load");
}
