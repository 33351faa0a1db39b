/*
 * Builds the wide form of the page shown after a booking request: a confirmation column with the
 * chat and calendar buttons, and beside it the request card and the list of next steps. The
 * constructor assembles the widget tree with the changing texts still empty, and refresh() then
 * fills them from the view model. The same refresh() runs again on the view model's changed
 * signal, so texts are worked out in one place. Button presses and tab choices travel the other
 * way, through lambdas that call the view model.
 */
#include "ui/views/patient_side/intake_sent/intake_sent_desktop.h"

#include "core/async.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/views/patient_side/intake_sent/intake_sent_parts.h"
#include "ui/views/patient_side/intake_sent/intake_sent_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/patient_side/client_card_title.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/client_desktop_step.h"
#include "ui/widgets/patient_side/client_top_nav.h"
#include "ui/widgets/patient_side/patient_desktop_brand_bar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The view model must not be null, as it is read straight away to choose the header. That choice
// is made once: refresh() does not touch _header, so a session that changes later keeps the bar
// picked here.
IntakeSentDesktop::IntakeSentDesktop(IntakeSentViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("intake-sent-desktop"));
    // The button and tab lambdas capture this local pointer and not the widget, so they depend on
    // the view model's lifetime alone.
    IntakeSentViewModel *vm = viewModel;
    if (vm->showPatientNav())
        _header = new ClientTopNav(ClientTab::home, [vm](ClientTab tab) { vm->selectTab(tab); });
    else
        _header = new PatientDesktopBrandBar();

    // Left: the confirmation.
    auto *left = new QWidget;
    auto *confirmation = new QVBoxLayout(left);
    confirmation->setContentsMargins(0, 0, 0, 0);
    confirmation->setSpacing(16);
    confirmation->addWidget(intake_sent_parts::checkBadge());
    auto *title = new TextLine(QStringLiteral("Solicitud enviada"), AppDesktopText::pageTitle());
    title->setObjectName(QStringLiteral("intake-sent-title"));
    title->setHeading(true);
    confirmation->addWidget(title);
    // Starts empty because the sentence holds the therapist's name; refresh() sets it before the
    // constructor returns.
    _explanation = new TextLine(QString(), AppDesktopText::body(), PaletteRole::textMuted);
    confirmation->addWidget(_explanation);
    _chat = new AppButton(AppButton::Params{.label = QString(), .onPressed = [vm] { vm->openChat(); }});
    _chat->setObjectName(QStringLiteral("intake-sent-chat"));
    // addToCalendar() is a coroutine and the press handler is a plain function, so core::spawn
    // runs it and the handler returns without waiting for a save dialog.
    auto *calendar = new AppButton(AppButton::Params{.label = QStringLiteral("Agregar al calendario"),
                                                     .onPressed = [vm] { core::spawn(vm->addToCalendar(), "IntakeSentViewModel.addToCalendar"); },
                                                     .variant = AppButtonVariant::secondary});
    calendar->setObjectName(QStringLiteral("intake-sent-calendar"));
    confirmation->addWidget(new WrapRow(WrapRow::Params{.items = {_chat, calendar}, .spacing = 12, .runSpacing = 12}));
    // The stretch takes the spare height, which keeps the confirmation at the top when the right
    // column is taller.
    confirmation->addStretch(1);

    // Right: the request and the next steps.
    auto *right = new QWidget;
    auto *cards = new QVBoxLayout(right);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(16);
    auto *requestBody = new QWidget;
    auto *request = new QVBoxLayout(requestBody);
    request->setContentsMargins(0, 0, 0, 0);
    request->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(new ClientCardTitle(QStringLiteral("Tu solicitud")), 1);
    head->addWidget(new StatusChip(StatusChip::Params{.label = QStringLiteral("Pendiente"), .tone = StatusChipTone::warn}));
    request->addLayout(head);
    // true picks the desktop rows, with the caption above the value. The widget fills itself while
    // it is built, and later updates reach it through refresh().
    _details = new intake_sent_parts::RequestDetails(vm, true);
    request->addWidget(_details);
    cards->addWidget(new AppCard(AppCard::Params{.child = requestBody, .padding = QMargins(24, 24, 24, 24)}));
    auto *stepsBody = new QWidget;
    auto *steps = new QVBoxLayout(stepsBody);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(14);
    steps->addWidget(new ClientCardTitle(QStringLiteral("Qué sigue")));
    // The steps get a widget and layout of their own so that refresh() can empty _steps completely
    // without removing the "Qué sigue" heading, which sits in the outer layout.
    auto *stepList = new QWidget;
    _steps = new QVBoxLayout(stepList);
    _steps->setContentsMargins(0, 0, 0, 0);
    _steps->setSpacing(14);
    steps->addWidget(stepList);
    cards->addWidget(new AppCard(AppCard::Params{.child = stepsBody, .padding = QMargins(24, 24, 24, 24)}));
    cards->addStretch(1);

    // The two minimum widths and the gap add up to 420 + 340 + 40 = 800, the width named in the
    // class comment for stacking. Changing one of them moves that limit.
    auto *columns = new DesktopColumns(DesktopColumns::Params{.first = left,
                                                              .second = right,
                                                              .firstFlex = 3,
                                                              .secondFlex = 2,
                                                              .firstMinWidth = 420,
                                                              .secondMinWidth = 340,
                                                              .gap = 40});
    auto *page = new ClientDesktopPage(ClientDesktopPage::Params{.header = _header, .children = {columns}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // Passing this as the context makes Qt drop the connection when the widget is destroyed. The
    // first refresh() comes last because it dereferences _explanation, _chat, _details and _steps,
    // which must all be set by then.
    connect(vm, &IntakeSentViewModel::changed, this, [this] { refresh(); });
    refresh();
}

// Rewrites every part that depends on the view model and can run any number of times. The title,
// the status chip and the calendar button have fixed texts and are left alone.
void IntakeSentDesktop::refresh()
{
    _explanation->setText(intake_sent_parts::explanation(_vm->therapistFirstName()));
    // The parameters are copied, given a new label and set again as a whole, so the onPressed
    // handler from the constructor is kept.
    AppButton::Params chat = _chat->params();
    chat.label = QStringLiteral("Ir al chat con ") + _vm->therapistFirstName();
    _chat->setParams(chat);
    _details->refresh();
    // takeAt() hands the layout item to the caller, and deleting the item does not delete its
    // widget. Both need a delete, or the old steps would stay as children of the list widget under
    // the new ones. The loop ends when takeAt(0) returns null on the empty layout.
    while (QLayoutItem *item = _steps->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The rows follow the length of the list, and the index is shifted by one for display: three
    // steps at indexes 0, 1 and 2 show as 1, 2 and 3.
    const QStringList steps = _vm->nextSteps();
    for (int i = 0; i < steps.size(); ++i)
        _steps->addWidget(new ClientDesktopStep(ClientDesktopStep::Params{.number = i + 1, .title = steps[i]}));
}
