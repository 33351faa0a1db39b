#include "ui/views/patient_side/client_pending_intake/client_pending_intake_desktop.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/views/patient_side/client_pending_intake/client_pending_intake_view_model.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/ends_wrap.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/patient_side/client_card_title.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/client_desktop_step.h"
#include "ui/widgets/patient_side/client_desktop_title.h"
#include "ui/widgets/patient_side/client_person_row.h"
#include "ui/widgets/patient_side/client_top_nav.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class Divider final : public QWidget
{
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::current().border);
    }
};

} // namespace

ClientPendingIntakeDesktop::ClientPendingIntakeDesktop(ClientPendingIntakeViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("client-pending-intake-desktop"));
    ClientPendingIntakeViewModel *vm = viewModel;
    _nav = new ClientTopNav(ClientTab::home, [vm](ClientTab tab) { vm->selectTab(tab); });
    auto *titleBlock = new ClientDesktopTitle(QString(), QString(), 36);
    _title = titleBlock->title();
    _title->setObjectName(QStringLiteral("client-pending-intake-shell"));

    // The form card.
    auto *formBody = new QWidget;
    auto *form = new QVBoxLayout(formBody);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);
    auto *pending = new StatusChip(StatusChip::Params{.label = QStringLiteral("Pendiente"), .tone = StatusChipTone::warn});
    _keeping = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _keeping->setObjectName(QStringLiteral("client-pending-intake-keeping"));
    pending->setObjectName(QStringLiteral("client-pending-intake-chip"));
    auto *chipHolder = new QWidget;
    auto *chipRow = new QHBoxLayout(chipHolder);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->addWidget(pending);
    chipRow->addStretch(1);
    // The note stands at the line's end when it fits there whole, else on
    // lines of its own under the chip: never squeezed into a column beside it.
    auto *topLine = new EndsWrap(chipHolder, _keeping, 10);
    topLine->setObjectName(QStringLiteral("client-pending-intake-status-line"));
    form->addWidget(topLine);
    _person = new ClientPersonRow(ClientPersonRow::Params{.initials = vm->therapistInitials(),
                                                          .name = vm->therapistName(),
                                                          .subtitle = vm->specialty(),
                                                          .avatarSize = 48,
                                                          .nameKey = QStringLiteral("client-pending-intake-therapist")});
    form->addWidget(_person);
    auto *heading = new TextLine(QStringLiteral("Tienes un formulario para completar"), AppDesktopText::headingLg());
    heading->setHeading(true);
    form->addWidget(heading);
    _explanation = new TextLine(QString(), AppDesktopText::body().withWeight(500));
    form->addWidget(_explanation);
    auto *formRow = new QHBoxLayout;
    formRow->setSpacing(8);
    formRow->addWidget(new IconGlyph(AppIcon(char16_t(57478)), 18, ThemeColor(PaletteRole::primary)));
    _formName = new TextLine(QString(), AppDesktopText::label());
    _formName->setObjectName(QStringLiteral("client-pending-intake-form-name"));
    _formName->setMaxLines(1);
    _formName->setElide(true);
    // The name and its time read as one line: one line height, so the two
    // sizes share a baseline, and a space's width on each side of the dot.
    auto *nameAndTime = new QHBoxLayout;
    nameAndTime->setSpacing(4);
    nameAndTime->addWidget(_formName);
    auto *time = new TextLine(QStringLiteral("· ") + ClientPendingIntakeViewModel::cardTime(),
                              AppDesktopText::meta().withLineHeight(AppDesktopText::label().lineHeight()),
                              PaletteRole::textMuted);
    time->setObjectName(QStringLiteral("client-pending-intake-time"));
    nameAndTime->addWidget(time);
    formRow->addLayout(nameAndTime);
    formRow->addStretch(1);
    form->addLayout(formRow);
    auto *start = new AppButton(AppButton::Params{.label = QStringLiteral("Completar formulario"),
                                                  .onPressed = [vm] { vm->completeForm(); },
                                                  .icon = AppIcon(char16_t(57417)),
                                                  .size = AppButtonSize::medium});
    start->setObjectName(QStringLiteral("pending-intake-start"));
    auto *startRow = new QHBoxLayout;
    startRow->addWidget(start);
    startRow->addStretch(1);
    form->addLayout(startRow);
    auto *formCard = new AppCard(AppCard::Params{.child = formBody, .padding = QMargins(28, 28, 28, 28)});
    formCard->setObjectName(QStringLiteral("client-pending-intake-card"));
    formCard->setAccessibleName(QStringLiteral("Formulario pendiente"));

    // The steps card.
    auto *stepsBody = new QWidget;
    auto *steps = new QVBoxLayout(stepsBody);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(16);
    steps->addWidget(new ClientCardTitle(QStringLiteral("Cómo sigue")));
    _stepsBox = new QWidget;
    auto *stepsColumn = new QVBoxLayout(_stepsBox);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    stepsColumn->setSpacing(14);
    steps->addWidget(_stepsBox);
    steps->addWidget(new Divider);
    auto *privacyRow = new QHBoxLayout;
    privacyRow->setSpacing(8);
    privacyRow->addWidget(new IconGlyph(AppIcon(char16_t(57611)), 16, ThemeColor(PaletteRole::primary)),
                          0, Qt::AlignTop);
    _privacy = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _privacy->setObjectName(QStringLiteral("client-pending-intake-privacy"));
    privacyRow->addWidget(_privacy, 1);
    steps->addLayout(privacyRow);
    auto *stepsCard = new AppCard(AppCard::Params{.child = stepsBody, .padding = QMargins(24, 24, 24, 24)});

    auto *columns = new DesktopColumns(DesktopColumns::Params{.first = formCard,
                                                              .second = stepsCard,
                                                              .firstFlex = 15,
                                                              .secondFlex = 8,
                                                              .firstMinWidth = 460,
                                                              .secondMinWidth = 300,
                                                              .gap = 24});
    _skeleton = new AppSkeleton(AppSkeleton::Params{.loading = true, .child = columns});
    auto *page = new ClientDesktopPage(ClientDesktopPage::Params{.header = _nav, .children = {titleBlock, _skeleton}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    connect(vm, &ClientPendingIntakeViewModel::changed, this, [this] { refresh(); });
    refresh();
}

void ClientPendingIntakeDesktop::refresh()
{
    _skeleton->setLoading(_vm->busy(ClientPendingIntakeViewModel::contentKey()));
    _title->setText(QStringLiteral("Hola, ") + _vm->greetingName());
    _person->avatar()->setParams(AppAvatar::Params{.initials = _vm->therapistInitials(), .size = 48});
    _person->name()->setText(_vm->therapistName());
    _person->subtitle()->setText(_vm->specialty());
    _explanation->setText(_vm->explanation());
    _keeping->setText(_vm->keepingNote());
    _formName->setText(_vm->formName());
    _privacy->setText(_vm->privacyText());
    auto *column = static_cast<QVBoxLayout *>(_stepsBox->layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    column->addWidget(new ClientDesktopStep(ClientDesktopStep::Params{
        .number = 1, .title = QStringLiteral("Completas el formulario"), .subtitle = _vm->step1Subtitle()}));
    column->addWidget(new ClientDesktopStep(
        ClientDesktopStep::Params{.number = 2, .title = QStringLiteral("Eliges un horario"), .subtitle = _vm->step2Subtitle()}));
    column->addWidget(new ClientDesktopStep(ClientDesktopStep::Params{
        .number = 3, .title = _vm->step3Title(), .subtitle = QStringLiteral("Y te escribe por el chat si hace falta")}));
}
