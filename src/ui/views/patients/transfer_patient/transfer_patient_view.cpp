/*
 * Lays out the transfer page once: the therapist picker, the continuity report, the switch for
 * sharing all notes and the consent notice. Picks and switch changes go to the view model, which
 * signals changed, and refresh() then brings the picker, the share line and the switch in line
 * with it. The remaining texts depend only on the patient's name or are constant, so they are set
 * in the constructor and not touched again.
 */
#include "ui/views/patients/transfer_patient/transfer_patient_view.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patients/transfer_patient/transfer_patient_viewmodel.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/colleague_picker.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The view model is a child of this widget and so is deleted with it. The handlers below capture
// `this` and reach the view model through it.
TransferPatientView::TransferPatientView(QWidget *parent)
    : QWidget(parent), _viewModel(new TransferPatientViewModel(std::nullopt, this))
{
    setObjectName(QStringLiteral("transfer-patient-view"));
    const QString name = _viewModel->patientFirstName();

    AppTopBar::Params bar;
    bar.onLeading = [this] { _viewModel->goBack(); };
    bar.leadingIcon = AppIcon(LucideIcons::chevronLeft);
    bar.leadingLabel = QStringLiteral("Volver");
    bar.middle = new TextLine(QStringLiteral("Transferencia"), AppTextStyles::title(), PaletteRole::text);
    auto *top = new AppTopBar(bar);

    auto *heading = new TextLine(QStringLiteral("Transferir a ") + name, AppTextStyles::displayLg(), PaletteRole::text);
    heading->setHeading(true);
    heading->setObjectName(QStringLiteral("transfer-patient-heading"));
    _people = new ColleaguePicker({QStringLiteral("Elige al terapeuta"), _viewModel->colleagues(),
                                   QStringLiteral("transfer-patient-colleague"),
                                   [this](const models::Colleague &colleague) { _viewModel->select(colleague); }});

    AppButton::Params edit;
    edit.label = QStringLiteral("Editar informe");
    edit.variant = AppButtonVariant::text;
    edit.size = AppButtonSize::small;
    edit.onPressed = [this] { _viewModel->editReport(); };
    auto *editButton = new AppButton(edit);
    editButton->setObjectName(QStringLiteral("transfer-patient-edit-report"));
    // The report is a constant text from a static method, so it needs no place in refresh().
    auto *reportText = new TextLine(TransferPatientViewModel::report(), AppTextStyles::body(), PaletteRole::text);
    AiBlock::Params report;
    report.label = QStringLiteral("Informe de continuidad");
    report.children = {reportText, editButton};
    auto *reportBlock = new AiBlock(report);

    // Empty until refresh() writes it, because the sentence names the chosen therapist.
    _shareLine = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _shareLine->setObjectName(QStringLiteral("transfer-patient-share-line"));
    AppSwitch::Params sw;
    sw.label = QStringLiteral("Compartir todas las notas");
    sw.onChanged = [this](bool value) { _viewModel->setShareAllNotes(value); };
    // Created without a starting value; the refresh() at the end of the constructor brings it in
    // line with the view model.
    _share = new AppSwitch(sw);
    _share->setObjectName(QStringLiteral("transfer-patient-share"));
    auto *shareBox = new QWidget;
    auto *shareLayout = new QHBoxLayout(shareBox);
    shareLayout->setContentsMargins(0, 0, 0, 0);
    auto *shareTexts = new QWidget;
    auto *textsLayout = new QVBoxLayout(shareTexts);
    textsLayout->setContentsMargins(0, 0, 0, 0);
    textsLayout->setSpacing(4);
    textsLayout->addWidget(new TextLine(QStringLiteral("Compartir todas las notas"), AppTextStyles::label(), PaletteRole::text));
    textsLayout->addWidget(_shareLine);
    // The stretch of 1 gives the texts all the spare width, which pushes the switch to the far end
    // of the card at its own size.
    shareLayout->addWidget(shareTexts, 1);
    shareLayout->addWidget(_share);
    AppCard::Params card;
    card.child = shareBox;
    auto *shareCard = new AppCard(card);

    auto *notice = new NoticeBanner(NoticeBanner::Params{
        name + QStringLiteral(" tiene que aceptar la transferencia. Le enviaremos un link para dar su consentimiento."),
        AppIcon(LucideIcons::info), NoticeBannerTone::warn, {}});

    AppButton::Params send;
    send.label = QStringLiteral("Enviar a ") + name + QStringLiteral(" para confirmar");
    send.fullWidth = true;
    send.onPressed = [this] { _viewModel->sendForConfirmation(); };
    auto *sendButton = new AppButton(send);
    sendButton->setObjectName(QStringLiteral("transfer-patient-send"));

    AppScreen::Params screen;
    screen.children = {top, heading, _people, reportBlock, shareCard, notice};
    screen.bottomBar = new StickyBottomBar(StickyBottomBar::Params{{sendButton}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppScreen(screen));
    // The signal is connected once every widget that refresh() uses has been made. The call after
    // it fills the page for the first time, as the view model does not signal by itself at the
    // start.
    connect(_viewModel, &core::BaseViewModel::changed, this, &TransferPatientView::refresh);
    refresh();
}

// Runs after every change in the view model, whichever part changed, and so compares or rewrites
// all three parts that can differ.
void TransferPatientView::refresh()
{
    _people->setSelected(_viewModel->selected());
    _shareLine->setText(QStringLiteral("Si lo desactivas, ") + _viewModel->selectedColleague().firstName
                        + QStringLiteral(" solo recibe el informe."));
    // setShareAllNotes() signals even when the value stays the same, and the switch's own handler
    // calls it. Writing only on a difference keeps a flip by the user from being set a second
    // time: once the switch and the view model both say true, nothing happens here.
    if (_share->value() != _viewModel->shareAllNotes())
        _share->setValue(_viewModel->shareAllNotes());
}

#include "moc_transfer_patient_view.cpp"
