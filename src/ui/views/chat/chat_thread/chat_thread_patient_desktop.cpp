/*
 * Builds the patient's wide thread page once and from then on only refills it. The constructor
 * sets a fixed-width card column beside the chat panel, wraps both in the page frame and connects
 * the view model's changed signal. That signal and each resize lead to refresh(), which reads the
 * shown conversation and pushes the notice, the appointment and the therapist's details into the
 * widgets already there. The view model is held weakly, so refresh() and the callbacks test it
 * before use.
 */
#include "ui/views/chat/chat_thread/chat_thread_patient_desktop.h"

#include "time/spanish_dates.h"
#include "ui/views/chat/chat_thread/chat_thread_panel.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/widgets/chat/client_counterpart_card.h"
#include "ui/widgets/chat/client_turn_card.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/client_top_nav.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ChatThreadPatientDesktop::ChatThreadPatientDesktop(ChatThreadViewModel *model, QWidget *parent)
    : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("chat-thread-patient-desktop"));
    _body = new QWidget;
    auto *row = new QHBoxLayout(_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    _cards = new QWidget(_body);
    _cards->setFixedWidth(kCardsWidth);
    auto *cardsColumn = new QVBoxLayout(_cards);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    cardsColumn->setSpacing(16);
    _turn = new ClientTurnCard({}, _cards);
    _counterpart = new ClientCounterpartCard({}, _cards);
    cardsColumn->addWidget(_turn);
    cardsColumn->addWidget(_counterpart);
    cardsColumn->addStretch(1);
    row->addWidget(_cards);
    _panel = new ChatThreadPanel(model, std::nullopt, false, _body);
    row->addWidget(_panel, 1);

    auto *nav = new ClientTopNav(ClientTab::chat, [this](ClientTab tab) {
        if (_model)
            _model->selectClientTab(tab);
    });
    ClientDesktopPage::Params page;
    page.topNav = nav;
    page.children = {_body};
    page.scrollable = false;
    auto *frame = new ClientDesktopPage(page, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    connect(model, &core::BaseViewModel::changed, this, &ChatThreadPatientDesktop::refresh);
    refresh();
}

bool ChatThreadPatientDesktop::showsCards() const
{
    // Asks about visibility relative to this widget, so the answer is right even while the window
    // itself is not on screen.
    return _cards->isVisibleTo(this);
}

void ChatThreadPatientDesktop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void ChatThreadPatientDesktop::refresh()
{
    if (!_model)
        return;
    const std::optional<models::ChatConversation> &conversation = _model->shownConversation();
    _panel->setNotice(conversation ? std::optional<QString>(_model->crisisNotice()) : std::nullopt);
    // The body's width decides, not the window's. At 820 the cards take 300 and the gap 20, which
    // leaves the panel 500; at 819 the panel has the whole row.
    const bool wide = _body->width() >= kCardsFrom;
    _cards->setVisible(wide && conversation.has_value());
    if (!conversation)
        return;
    QStringList meta;
    // Blank parts are dropped before joining, so a missing service or place leaves no stray
    // separator.
    for (const std::optional<QString> &part : {conversation->serviceName(), conversation->localName()}) {
        const QString text = part.value_or(QString()).trimmed();
        if (!text.isEmpty())
            meta.append(text);
    }
    ClientTurnCard::Params turn;
    turn.dateLabel = spanish_dates::capitalize(conversation->reservationLongDate());
    turn.timeLabel = conversation->reservationTimeRange();
    turn.meta = meta.join(QStringLiteral(" · "));
    // An unknown reservation leaves the status label unset; "Por confirmar" is said only of one
    // that was found and is not confirmed.
    const bool known = _model->reservation().has_value();
    turn.confirmed = _model->reservationConfirmed();
    if (known)
        turn.statusLabel = turn.confirmed ? QStringLiteral("Confirmada") : QStringLiteral("Por confirmar");
    if (known && !_model->readOnly())
        turn.onReschedule = [this] {
            if (_model)
                _model->reschedule();
        };
    _turn->setContent(turn);
    _counterpart->setContent({conversation->initials(), conversation->counterpartName(),
                              conversation->counterpartAvatarUrl(), conversation->localName()});
}
