/*
 * Puts the sent page together from two layouts over one view model. IntakeSentView gives
 * LayoutHost a factory for the compact page, defined here, and one for the desktop page, with the
 * window width as the rule for choosing. Both layouts read their texts from the same view model
 * and send button presses back to it. The view owns that view model and disposes of it in its
 * destructor, before Qt deletes the children.
 */
#include "ui/views/patient_side/intake_sent/intake_sent_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patient_side/intake_sent/intake_sent_desktop.h"
#include "ui/views/patient_side/intake_sent/intake_sent_parts.h"
#include "ui/views/patient_side/intake_sent/intake_sent_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/numbered_step.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/patient_brand_bar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The narrow form of the page: one column of content with the two buttons in a bar at the bottom.
// Title, buttons and badge carry the same object names as on the desktop page, so a lookup by name
// works in either layout.
class IntakeSentCompact final : public QWidget
{
public:
    // vm must not be null. Every member that refresh() uses has to be created before the call at
    // the end of this constructor.
    explicit IntakeSentCompact(IntakeSentViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("intake-sent-compact"));
        auto *confirmation = new QWidget;
        auto *centre = new QVBoxLayout(confirmation);
        centre->setContentsMargins(0, 8, 0, 0);
        centre->setSpacing(10);
        centre->addWidget(intake_sent_parts::checkBadge(), 0, Qt::AlignHCenter);
        auto *title = new TextLine(QStringLiteral("Solicitud enviada"), AppTextStyles::displayLg());
        title->setObjectName(QStringLiteral("intake-sent-title"));
        title->setHeading(true);
        title->setAlignment(Qt::AlignHCenter);
        centre->addWidget(title);
        _explanation = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
        _explanation->setAlignment(Qt::AlignHCenter);
        centre->addWidget(_explanation);

        auto *requestBody = new QWidget;
        auto *request = new QVBoxLayout(requestBody);
        request->setContentsMargins(0, 0, 0, 0);
        request->setSpacing(14);
        auto *head = new QHBoxLayout;
        auto *caption = new TextLine(QStringLiteral("Tu solicitud"), AppTextStyles::overline(), PaletteRole::textMuted);
        caption->setUpperCase(true);
        head->addWidget(caption, 1);
        head->addWidget(new StatusChip(StatusChip::Params{.label = QStringLiteral("Pendiente"), .tone = StatusChipTone::warn}));
        request->addLayout(head);
        // false picks the compact rows, with an icon beside the caption and value.
        _details = new intake_sent_parts::RequestDetails(vm, false);
        request->addWidget(_details);
        auto *card = new AppCard(AppCard::Params{.child = requestBody});

        auto *stepsHeading = new TextLine(QStringLiteral("Qué sigue"), AppTextStyles::title());
        stepsHeading->setHeading(true);
        // The steps are created with a number and no title; refresh() adds the titles. Indexes 0
        // to 2 become the numbers 1 to 3.
        for (int i = 0; i < 3; ++i)
            _steps[i] = new NumberedStep(NumberedStep::Params{.number = i + 1});

        _chat = new AppButton(AppButton::Params{.label = QString(), .onPressed = [vm] { vm->openChat(); }, .fullWidth = true});
        _chat->setObjectName(QStringLiteral("intake-sent-chat"));
        // The press handler cannot wait for a coroutine, so the task is handed to core::spawn and
        // the page stays responsive while a save dialog is open.
        auto *calendar = new AppButton(AppButton::Params{.label = QStringLiteral("Agregar al calendario"),
                                                         .onPressed = [vm] { core::spawn(vm->addToCalendar(), "IntakeSentViewModel.addToCalendar"); },
                                                         .variant = AppButtonVariant::secondary,
                                                         .fullWidth = true});
        calendar->setObjectName(QStringLiteral("intake-sent-calendar"));
        auto *bar = new StickyBottomBar(StickyBottomBar::Params{.children = {_chat, calendar}});

        // The buttons go in as the bottom bar and not among the children, which keeps them apart
        // from the page content.
        auto *screen = new AppScreen(AppScreen::Params{
            .children = {new PatientBrandBar, confirmation, card, stepsHeading, _steps[0], _steps[1], _steps[2]},
            .bottomBar = bar});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        // With this as the context, the connection ends with the widget, so a layout that has been
        // deleted is not refreshed.
        connect(vm, &IntakeSentViewModel::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    // Does the same work as the desktop refresh(), except that the step widgets stay and just
    // receive new parameters.
    void refresh()
    {
        _explanation->setText(intake_sent_parts::explanation(_vm->therapistFirstName()));
        // Working on a copy of the current parameters keeps the handler and the full width; a
        // fresh Params would lose both.
        AppButton::Params chat = _chat->params();
        chat.label = QStringLiteral("Ir al chat con ") + _vm->therapistFirstName();
        _chat->setParams(chat);
        _details->refresh();
        const QStringList steps = _vm->nextSteps();
        // value(i) gives an empty string past the end of the list, where steps[i] would be out of
        // range. The count of 3 is also the size of _steps and the number of sentences from
        // nextSteps(), so the three have to change together.
        for (int i = 0; i < 3; ++i)
            _steps[i]->setParams(NumberedStep::Params{.number = i + 1, .title = steps.value(i)});
    }

    IntakeSentViewModel *_vm;
    TextLine *_explanation;
    intake_sent_parts::RequestDetails *_details;
    NumberedStep *_steps[3] = {};
    AppButton *_chat;
};

} // namespace

// A null view model is replaced by a new one. One that is passed in is taken over, so the caller
// must not delete it.
IntakeSentView::IntakeSentView(IntakeSentViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new IntakeSentViewModel)
{
    setObjectName(QStringLiteral("intake-sent-view"));
    // As a child of the view, the view model is deleted by Qt along with the view, whichever way
    // it was obtained.
    _viewModel->setParent(this);
    IntakeSentViewModel *vm = _viewModel;
    // Both factories capture the same pointer, so whichever layout is built shows the same state,
    // and the path of the last calendar file does not depend on the layout.
    _host = new LayoutHost([vm] { return new IntakeSentCompact(vm); }, [vm] { return new IntakeSentDesktop(vm); },
                           LayoutHost::Rule::windowWidth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

// Children are deleted by the base class destructor, after this body has run. The view model is
// therefore still alive here and can drop its connection to the time zone preference first.
IntakeSentView::~IntakeSentView()
{
    _viewModel->dispose();
}
