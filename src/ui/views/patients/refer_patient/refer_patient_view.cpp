/*
 * Lays out the referral page once, then updates only what depends on the chosen colleague. A pick
 * in the ColleaguePicker goes to the view model's select(), whose changed signal runs refresh(),
 * and that marks the pick and rewrites the explanation and the banner. The message travels the
 * other way: the view model gives the initial text and each edit goes back through setMessage(),
 * which signals nothing, so typing does not run refresh().
 */
#include "ui/views/patients/refer_patient/refer_patient_view.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patients/refer_patient/refer_patient_viewmodel.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/colleague_picker.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QVBoxLayout>

// The view model is a child of this widget, so Qt deletes it along with the view. With
// std::nullopt it falls back to its own sample name.
ReferPatientView::ReferPatientView(QWidget *parent) : QWidget(parent), _viewModel(new ReferPatientViewModel(std::nullopt, this))
{
    setObjectName(QStringLiteral("refer-patient-view"));
    const QString name = _viewModel->patientFirstName();

    AppTopBar::Params bar;
    bar.onLeading = [this] { _viewModel->goBack(); };
    bar.leadingIcon = AppIcon(LucideIcons::chevronLeft);
    bar.leadingLabel = QStringLiteral("Volver");
    bar.middle = new TextLine(QStringLiteral("Derivación"), AppTextStyles::title(), PaletteRole::text);
    auto *top = new AppTopBar(bar);

    auto *heading = new TextLine(QStringLiteral("Derivar a ") + name, AppTextStyles::displayLg(), PaletteRole::text);
    heading->setHeading(true);
    heading->setObjectName(QStringLiteral("refer-patient-heading"));

    _people = new ColleaguePicker({QStringLiteral("¿A quién la derivas?"), _viewModel->colleagues(),
                                   QStringLiteral("refer-patient-colleague"),
                                   [this](const models::Colleague &colleague) { _viewModel->select(colleague); }});

    AppTextArea::Params area;
    area.label = QStringLiteral("Mensaje para ") + name;
    // Read once. refresh() never writes to the text area, so what the therapist typed survives a
    // change of colleague.
    area.initialValue = _viewModel->message();
    area.minLines = 5;
    area.onChanged = [this](const QString &text) { _viewModel->setMessage(text); };
    auto *message = new AppTextArea(area);
    message->setObjectName(QStringLiteral("refer-patient-message"));
    _explanation = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _explanation->setObjectName(QStringLiteral("refer-patient-explanation"));
    // Groups the text area and its explanation into one child of the screen, so the 6 pixels
    // between them are set here and not by the screen's own spacing.
    auto *messageBox = new QWidget;
    auto *messageLayout = new QVBoxLayout(messageBox);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(6);
    messageLayout->addWidget(message);
    messageLayout->addWidget(_explanation);

    _bannerSlot = new WidgetSlot(QStringLiteral("refer-patient-banner-slot"));

    AppButton::Params send;
    send.label = QStringLiteral("Derivar y enviar mensaje");
    send.fullWidth = true;
    send.onPressed = [this] { _viewModel->referAndSend(); };
    auto *sendButton = new AppButton(send);
    sendButton->setObjectName(QStringLiteral("refer-patient-send"));

    AppScreen::Params screen;
    screen.children = {top, heading, _people, messageBox, _bannerSlot};
    screen.bottomBar = new StickyBottomBar(StickyBottomBar::Params{{sendButton}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppScreen(screen));
    // Connected after all the widgets exist, since refresh() uses them. The view model signals
    // only on a change, so the first texts and the preselected colleague need the direct call.
    connect(_viewModel, &core::BaseViewModel::changed, this, &ReferPatientView::refresh);
    refresh();
}

// Reads everything again from the view model instead of taking the change as an argument, so it
// may be called at any time and as often as needed.
void ReferPatientView::refresh()
{
    const QString name = _viewModel->patientFirstName();
    const QString colleague = _viewModel->selectedColleague().firstName;
    _people->setSelected(_viewModel->selected());
    _explanation->setText(name + QStringLiteral(" lo recibe junto con el link para reservar con ") + colleague
                          + QStringLiteral("."));
    const QString banner = name + QStringLiteral(" aceptó que sus respuestas se compartan con otro profesional. ")
                           + colleague + QStringLiteral(" las recibirá.");
    // The cast holds because the constructor stores a WidgetSlot here; the header keeps it as a
    // plain QWidget. The builder captures local variables by reference, so it must not be kept
    // beyond this call.
    static_cast<WidgetSlot *>(_bannerSlot)->fillFor(banner, [&] {
        auto *notice = new NoticeBanner(NoticeBanner::Params{banner, AppIcon(LucideIcons::info), NoticeBannerTone::primary, {}});
        notice->setObjectName(QStringLiteral("refer-patient-banner"));
        return notice;
    });
}

#include "moc_refer_patient_view.cpp"
