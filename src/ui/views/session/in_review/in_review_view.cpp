/*
 * Builds the account review page once and then only changes its texts, colours and visibility. The
 * constructor lays out the column, wraps it in a skeleton for the first load and sets a failure
 * notice and the sign-out button beside it. Every change of the view model runs refresh(), which
 * derives the whole look from rejected() and the load state. The view keeps no status of its own,
 * so refresh() can run at any time after construction of the widgets.
 */
#include "ui/views/session/in_review/in_review_view.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/session/in_review/in_review_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QVBoxLayout>

// A round badge: clock on primarySoft while in review, alert on warningSoft
// when rejected. Hidden from assistive technology.
class InReviewView::Badge final : public QWidget
{
public:
    explicit Badge(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(72, 72); }
    void setRejected(bool rejected)
    {
        _rejected = rejected;
        // Colours and icon are chosen while painting, so a new state needs a repaint to show.
        update();
    }
    bool rejected() const { return _rejected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read on each paint, so a repaint uses the palette current at that moment.
        const AppPalette &palette = AppPalette::current();
        painter.setPen(Qt::NoPen);
        painter.setBrush(_rejected ? palette.warningSoft : palette.primarySoft);
        painter.drawEllipse(QRectF(rect()));
        const AppIcon icon(_rejected ? LucideIcons::alertCircle : LucideIcons::clock);
        // The 32 pixel icon starts at 20 to sit in the middle of the fixed 72 pixel circle: 20 +
        // 32 + 20 = 72.
        icon.paint(painter, QRectF(20, 20, 32, 32), 32, _rejected ? palette.warning : palette.primary);
    }

private:
    bool _rejected = false;
};

InReviewView::InReviewView(InReviewViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new InReviewViewModel)
{
    setObjectName(QStringLiteral("in-review-view"));
    // Makes the view the owner of a view model passed in as well as of one made here, so a caller
    // must not delete it or share it with a longer-lived owner.
    _viewModel->setParent(this);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    _badge = new Badge(content);
    _badge->setObjectName(QStringLiteral("in-review-badge"));
    column->addWidget(_badge, 0, Qt::AlignHCenter);
    auto *overline = new TextLine(QStringLiteral("Halvora"), AppTextStyles::overline(), PaletteRole::primary, content);
    overline->setUpperCase(true);
    overline->setAlignment(Qt::AlignHCenter);
    column->addWidget(overline);
    // Starts empty, as does the text below; refresh() fills both before the constructor ends.
    _title = new TextLine(QString(), AppTextStyles::displayLg(), PaletteRole::text, content);
    _title->setObjectName(QStringLiteral("in-review-shell"));
    _title->setAlignment(Qt::AlignHCenter);
    _title->setHeading(true);
    column->addWidget(_title);
    _text = new TextLine(QString(), AppTextStyles::bodyMd(), PaletteRole::textMuted, content);
    _text->setObjectName(QStringLiteral("in-review-text"));
    _text->setAlignment(Qt::AlignHCenter);
    column->addWidget(_text);
    // Its wording is fixed, because it only applies while approval is still possible; refresh()
    // hides it for a rejected account.
    _approvalNotice = new NoticeBanner(
        {QStringLiteral("Te vamos a enviar una notificación a este dispositivo cuando tu cuenta esté aprobada. No hace "
                        "falta que vuelvas a cargar tus datos."),
         AppIcon(LucideIcons::bell), NoticeBannerTone::primary, {}},
        content);
    _approvalNotice->setObjectName(QStringLiteral("in-review-approval-notice"));
    column->addWidget(_approvalNotice);
    // Stays visible in both states. The message is left empty here since refresh() sets it
    // together with the tone, while the lock icon given here is kept.
    _pauseNotice = new NoticeBanner({QString(), AppIcon(LucideIcons::lock), NoticeBannerTone::primary, {}}, content);
    _pauseNotice->setObjectName(QStringLiteral("in-review-pause-notice"));
    column->addWidget(_pauseNotice);
    // Wraps the whole column, so badge, texts and notices give way to the loading shapes together.
    _skeleton = new AppSkeleton({true, content});

    AppButton::Params logout;
    logout.label = QStringLiteral("Cerrar sesión");
    logout.variant = AppButtonVariant::text;
    logout.fullWidth = true;
    // Signing out is a coroutine, which a button handler cannot await, so it is spawned under a
    // name.
    logout.onPressed = [this] { core::spawn(_viewModel->logout(), "InReviewView.logout"); };
    _logout = new AppButton(logout);
    _logout->setObjectName(QStringLiteral("in-review-logout"));

    // A check that failed: the failure with "Reintentar", and no status it
    // did not read ("en revisión" or "no habilitada") until one works; a
    // check again that failed over the status read before says so over it.
    auto *failure = new LoadFailedNotice(
        _viewModel, {.name = QStringLiteral("in-review-load-error"),
                     .message = QStringLiteral("No se pudo consultar el estado de tu cuenta."),
                     .reloadMessage = QStringLiteral("No se pudo actualizar el estado de tu cuenta.")});
    // Ties the skeleton, and with it every status text, to the notice, so a failed first check
    // does not leave the default wording standing as if it had been read.
    failure->withhold(_skeleton);

    AppScreen::Params params;
    // The sign-out button is a child of its own, outside the skeleton, so neither the loading
    // shapes nor the withholding covers it.
    params.children = {failure, _skeleton, _logout};
    auto *screen = new AppScreen(params, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);

    // The order matters: connect first so that no change is missed, refresh to fill the empty
    // texts, and start the check last, when all the widgets it may update exist.
    connect(_viewModel, &core::BaseViewModel::changed, this, &InReviewView::refresh);
    refresh();
    _viewModel->initialise();
}

void InReviewView::refresh()
{
    // False until a check has read a rejection, so the texts set before the first answer are those
    // of an account under review.
    const bool rejected = _viewModel->rejected();
    // The shapes stand in for the first answer only: a later check keeps the texts in view.
    _skeleton->setLoading(_viewModel->busy(InReviewViewModel::contentKey()) && !_viewModel->pageContentKnown());
    _badge->setRejected(rejected);
    _title->setText(rejected ? QStringLiteral("Cuenta no habilitada") : QStringLiteral("Tu cuenta está en revisión"));
    _text->setText(rejected ? QStringLiteral("Tu solicitud para ejercer como profesional no fue habilitada. Si creés que "
                                             "fue un error, escribinos y lo revisamos.")
                            : QStringLiteral("Estamos verificando que seas un profesional de la salud. Hasta que "
                                             "terminemos, la agenda, los pacientes y el chat quedan en pausa."));
    _approvalNotice->setVisible(!rejected);
    // A copy of the banner's present parameters: changing only tone and message keeps the icon,
    // and nothing shows until setParams() hands the copy back.
    NoticeBanner::Params pause = _pauseNotice->params();
    pause.tone = rejected ? NoticeBannerTone::warn : NoticeBannerTone::primary;
    pause.message = rejected ? QStringLiteral("No podés ver pacientes, turnos ni el chat profesional.")
                             : QStringLiteral("Mientras tanto no podés ver pacientes, turnos ni el chat profesional.");
    _pauseNotice->setParams(pause);
}
