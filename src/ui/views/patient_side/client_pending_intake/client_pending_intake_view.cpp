#include "ui/views/patient_side/client_pending_intake/client_pending_intake_view.h"

#include "core/async.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patient_side/client_pending_intake/client_pending_intake_desktop.h"
#include "ui/views/patient_side/client_pending_intake/client_pending_intake_view_model.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/numbered_step.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/patient_side/client_bottom_nav.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A pill on the primary card: an icon and a text in the colour drawn on primary.
class OnPrimaryTag final : public QWidget
{
public:
    OnPrimaryTag(AppIcon icon, const QString &text) : _icon(icon)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(30, 4, 10, 4);
        _text = new TextLine(text, AppTextStyles::tag(), PaletteRole::onPrimary);
        row->addWidget(_text);
    }
    TextLine *text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QColor fill = palette.onPrimary;
        fill.setAlphaF(0.16);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(path, fill);
        _icon.paint(painter, QRectF(10, (height() - 14) / 2.0, 14, 14), 14, palette.onPrimary);
    }

private:
    AppIcon _icon;
    TextLine *_text;
};

class ClientPendingIntakeCompact final : public QWidget
{
public:
    explicit ClientPendingIntakeCompact(ClientPendingIntakeViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("client-pending-intake-compact"));

        // 1. Header.
        auto *header = new QWidget;
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        auto *brand = new TextLine(QStringLiteral("Halvora"), AppTextStyles::overline(), PaletteRole::primary);
        brand->setUpperCase(true);
        titles->addWidget(brand);
        _greeting = new TextLine(QString(), AppTextStyles::displayLg());
        _greeting->setObjectName(QStringLiteral("client-pending-intake-shell"));
        _greeting->setHeading(true);
        titles->addWidget(_greeting);
        headerRow->addLayout(titles, 1);
        auto *bell = new CircleIconButton(CircleIconButton::Params{.icon = AppIcon(char16_t(57433)),
                                                                   .label = QStringLiteral("Notificaciones"),
                                                                   .onTap = [vm] { vm->openNotifications(); },
                                                                   .dot = true});
        bell->setObjectName(QStringLiteral("client-pending-intake-notifications"));
        headerRow->addWidget(bell, 0, Qt::AlignTop);

        // 2. The form card, on the primary colour.
        auto *cardBody = new QWidget;
        auto *card = new QVBoxLayout(cardBody);
        card->setContentsMargins(0, 0, 0, 0);
        card->setSpacing(14);
        auto *personRow = new QHBoxLayout;
        personRow->setSpacing(12);
        _avatar = new AppAvatar(AppAvatar::Params{.initials = vm->therapistInitials(), .size = 48, .tone = AppAvatarTone::surface});
        personRow->addWidget(_avatar);
        auto *who = new QVBoxLayout;
        who->setSpacing(0);
        _therapist = new TextLine(QString(), AppTextStyles::label(), PaletteRole::onPrimary);
        _therapist->setObjectName(QStringLiteral("client-pending-intake-therapist"));
        who->addWidget(_therapist);
        _specialty = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::onPrimary);
        who->addWidget(_specialty);
        personRow->addLayout(who, 1);
        personRow->addWidget(new StatusChip(StatusChip::Params{
                                 .label = QStringLiteral("Pendiente"), .icon = AppIcon(char16_t(57479)), .tone = StatusChipTone::warn}),
                             0, Qt::AlignVCenter);
        card->addLayout(personRow);
        auto *heading = new TextLine(QStringLiteral("Tienes un formulario para completar"), AppTextStyles::displayMd(),
                                     PaletteRole::onPrimary);
        heading->setHeading(true);
        card->addWidget(heading);
        _explanation = new TextLine(QString(), AppTextStyles::body(), PaletteRole::onPrimary);
        card->addWidget(_explanation);
        _formTag = new OnPrimaryTag(AppIcon(char16_t(57548)), QString());
        _formTag->setObjectName(QStringLiteral("client-pending-intake-form-name"));
        auto *timeTag = new OnPrimaryTag(AppIcon(char16_t(57479)), ClientPendingIntakeViewModel::cardTime());
        timeTag->setObjectName(QStringLiteral("client-pending-intake-time"));
        card->addWidget(new WrapRow(WrapRow::Params{.items = {_formTag, timeTag}, .spacing = 8, .runSpacing = 8}));
        auto *start = new AppButton(AppButton::Params{.label = QStringLiteral("Completar formulario"),
                                                      .onPressed = [vm] { vm->completeForm(); },
                                                      .icon = AppIcon(char16_t(57417)),
                                                      .variant = AppButtonVariant::secondary,
                                                      .fullWidth = true});
        start->setObjectName(QStringLiteral("pending-intake-start"));
        card->addWidget(start);
        _keeping = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::onPrimary);
        _keeping->setObjectName(QStringLiteral("client-pending-intake-keeping"));
        _keeping->setAlignment(Qt::AlignHCenter);
        card->addWidget(_keeping);
        auto *formCard = new AppCard(AppCard::Params{.child = cardBody,
                                                     .padding = QMargins(20, 20, 20, 20),
                                                     .radius = 20,
                                                     .backgroundColor = PaletteRole::primary,
                                                     .borderColor = PaletteRole::primary});
        formCard->setObjectName(QStringLiteral("client-pending-intake-card"));
        formCard->setAccessibleName(QStringLiteral("Formulario pendiente"));

        // 3. Next steps.
        auto *stepsHeading = new TextLine(QStringLiteral("Cómo sigue"), AppTextStyles::displayMd());
        stepsHeading->setHeading(true);
        for (int i = 0; i < 3; ++i)
            _steps[i] = new NumberedStep(NumberedStep::Params{.number = i + 1});

        // 4. Privacy.
        _privacy = new NoticeBanner(NoticeBanner::Params{.icon = AppIcon(char16_t(57611)), .tone = NoticeBannerTone::primary});
        _privacy->setObjectName(QStringLiteral("client-pending-intake-privacy"));

        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(16);
        columnLayout->addWidget(formCard);
        columnLayout->addSpacing(8);
        columnLayout->addWidget(stepsHeading);
        for (NumberedStep *step : _steps)
            columnLayout->addWidget(step);
        columnLayout->addWidget(_privacy);
        _skeleton = new AppSkeleton(AppSkeleton::Params{.loading = true, .child = column});

        auto *nav = new ClientBottomNav(ClientTab::home, [vm](ClientTab tab) { vm->selectTab(tab); });
        auto *screen = new AppScreen(AppScreen::Params{.children = {header, _skeleton}, .bottomNavigation = nav});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        connect(vm, &ClientPendingIntakeViewModel::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    void refresh()
    {
        _skeleton->setLoading(_vm->busy(ClientPendingIntakeViewModel::contentKey()));
        _greeting->setText(QStringLiteral("Hola, ") + _vm->greetingName());
        _avatar->setParams(AppAvatar::Params{.initials = _vm->therapistInitials(), .size = 48, .tone = AppAvatarTone::surface});
        _therapist->setText(_vm->therapistName());
        _specialty->setText(_vm->specialty());
        _explanation->setText(_vm->explanation());
        _keeping->setText(_vm->keepingNote());
        _formTag->text()->setText(_vm->formName());
        _steps[0]->setParams(NumberedStep::Params{
            .number = 1, .title = QStringLiteral("Completas el formulario"), .subtitle = _vm->step1Subtitle()});
        _steps[1]->setParams(
            NumberedStep::Params{.number = 2, .title = QStringLiteral("Eliges un horario"), .subtitle = _vm->step2Subtitle()});
        _steps[2]->setParams(NumberedStep::Params{
            .number = 3, .title = _vm->step3Title(), .subtitle = QStringLiteral("Y te escribe por el chat si hace falta")});
        NoticeBanner::Params privacy = _privacy->params();
        privacy.message = _vm->privacyText();
        _privacy->setParams(privacy);
    }

    ClientPendingIntakeViewModel *_vm;
    TextLine *_greeting;
    AppAvatar *_avatar;
    TextLine *_therapist;
    TextLine *_specialty;
    TextLine *_explanation;
    TextLine *_keeping;
    OnPrimaryTag *_formTag;
    NumberedStep *_steps[3] = {};
    NoticeBanner *_privacy;
    AppSkeleton *_skeleton;
};

} // namespace

ClientPendingIntakeView::ClientPendingIntakeView(ClientPendingIntakeViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new ClientPendingIntakeViewModel)
{
    setObjectName(QStringLiteral("client-pending-intake-view"));
    _viewModel->setParent(this);
    ClientPendingIntakeViewModel *vm = _viewModel;
    _host = new LayoutHost([vm] { return new ClientPendingIntakeCompact(vm); },
                           [vm] { return new ClientPendingIntakeDesktop(vm); }, LayoutHost::Rule::windowWidth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

ClientPendingIntakeView::~ClientPendingIntakeView()
{
    _viewModel->dispose();
}

void ClientPendingIntakeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window's width decides the layout at once, so the page's controls
    // exist as soon as it is on screen.
    _host->refresh();
    if (_loaded)
        return;
    _loaded = true;
    core::spawn(_viewModel->load(), "ClientPendingIntakeViewModel.load");
}
