/*
 * Shows the consent warning as a rounded card and answers through the completer: true from the
 * confirm button, false from the cancel link. The confirm button has no handler until the model's
 * canConfirm() allows it. The constructor starts the model's countdown, and each changed signal
 * runs refresh(), which updates the button's label and handler. The dialog owns its model and
 * disposes of it on destruction.
 */
#include "ui/views/recording/consent_warning/consent_warning_dialog.h"

#include "ui/views/recording/consent_warning/consent_warning_dialog_model.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr double kRadius = 24;

// 48 square, warning tint, the warning sign in the warning colour.
class WarningBadge final : public QWidget
{
public:
    // The fixed size is what the numbers in paintEvent rely on: a 24 pixel icon in a 48 pixel
    // square starts at (48 - 24) / 2 = 12.
    explicit WarningBadge(QWidget *parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Looked up on each paint instead of kept, so a repaint uses the palette current at that
        // moment.
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(box, palette.warningSoft);
        AppIcon(LucideIcons::alertTriangle).paint(painter, QRectF(12, 12, 24, 24), 24, palette.warning);
    }
};
} // namespace

QString ConsentWarningDialog::defaultDescription()
{
    return QStringLiteral("Este paciente no dio consentimiento en el formulario de admisión (o fue agregado sin "
                          "uno). Pedile autorización al inicio de la sesión para registrar el consentimiento en "
                          "Halvora.");
}

// A null model is replaced by a new one. A model passed in is reparented to the dialog, which
// deletes it as a child, so the caller must not delete it after the dialog has gone.
ConsentWarningDialog::ConsentWarningDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                                           ConsentWarningDialogModel *model, QWidget *parent)
    : QWidget(parent), _completer(std::move(completer)), _model(model ? model : new ConsentWarningDialogModel)
{
    setObjectName(QStringLiteral("consent-warning-dialog"));
    _model->setParent(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *badge = new WarningBadge(this);
    badge->setObjectName(QStringLiteral("consent-warning-badge"));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    // An empty title or description in the request falls back to the dialog's own text, each
    // independently of the other.
    auto *title = new TextLine(request.title.isEmpty() ? defaultTitle() : request.title, AppTextStyles::title(),
                               PaletteRole::text, this);
    title->setObjectName(QStringLiteral("consent-warning-title"));
    title->setHeading(true);
    texts->addWidget(title);
    auto *description =
        new TextLine(request.description.isEmpty() ? defaultDescription() : request.description,
                     AppTextStyles::body(), PaletteRole::textMuted, this);
    description->setObjectName(QStringLiteral("consent-warning-description"));
    texts->addWidget(description);
    row->addLayout(texts, 1);
    layout->addLayout(row);

    AppButton::Params confirm;
    confirm.label = _model->confirmLabel();
    confirm.variant = AppButtonVariant::primary;
    confirm.fullWidth = true;
    _confirm = new AppButton(confirm, this);
    _confirm->setObjectName(QStringLiteral("consent-warning-confirm"));
    layout->addWidget(_confirm);

    TextLink::Params cancel;
    cancel.text = QStringLiteral("Cancelar");
    cancel.style = AppTextStyles::label();
    cancel.color = PaletteRole::textMuted;
    cancel.underline = false;
    // Does not ask canConfirm(): cancelling is possible from the start, while the countdown still
    // runs.
    cancel.onPressed = [this] {
        if (_completer)
            _completer(core::DialogResponse{false, {}});
    };
    auto *cancelLink = new TextLink(cancel, this);
    cancelLink->setObjectName(QStringLiteral("consent-warning-cancel"));
    layout->addWidget(cancelLink, 0, Qt::AlignHCenter);

    // Connected before the countdown starts, so a signal sent during startCountdown() is not
    // missed. The refresh() after it sets the button's state even if no signal came.
    connect(_model, &core::BaseViewModel::changed, this, &ConsentWarningDialog::refresh);
    _model->startCountdown();
    refresh();
}

// The model is still alive here, since QObject deletes children only in its own destructor, after
// this body.
ConsentWarningDialog::~ConsentWarningDialog()
{
    _model->dispose();
}

void ConsentWarningDialog::refresh()
{
    _confirm->setLabel(_model->confirmLabel());
    // The handler is put on or taken off at each change, so the button follows canConfirm() in
    // both directions.
    if (_model->canConfirm())
        _confirm->setOnPressed([this] {
            // Asked again at the press, because the model's state may have changed since this
            // handler was set.
            if (_completer && _model->canConfirm())
                _completer(core::DialogResponse{true, {}});
        });
    else
        _confirm->setOnPressed({});
}

QSize ConsentWarningDialog::sizeHint() const
{
    // Wrapped texts make the height depend on the width, so the layout is asked for its height at
    // exactly kPreferredWidth. Without such a dependency its plain size hint is enough.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(kPreferredWidth)
                                                     : layout()->sizeHint().height();
    return QSize(kPreferredWidth, height);
}

// Fills only the rounded shape with the surface colour and leaves the corners outside it
// unpainted.
void ConsentWarningDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, AppPalette::current().surface);
}
