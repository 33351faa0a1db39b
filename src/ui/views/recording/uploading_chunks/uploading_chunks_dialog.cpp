/*
 * Shows how an upload is going and lets the user leave it running in the background. The model
 * holds the state; its changed signal leads to refresh, the one place where the connection, place,
 * minutes and background permission are turned into visible widgets, texts and colours. The
 * constructor builds the widgets first, then connects and starts the model, because refresh uses
 * all of them. The helper widgets paint themselves from the current palette, and sizeHint follows
 * whichever rows are showing.
 */
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog.h"

#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog_data.h"
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog_model.h"
#include "core/input_modality.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/recording/upload_progress_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr double kRadius = 24;

// The warning box shown instead of the description while offline.
class OfflineWarning final : public QWidget
{
public:
    explicit OfflineWarning(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        // The wide left margin keeps the text off the icon, which paintEvent draws from x = 12 to
        // 30, leaving a gap of 10 before the text at 40.
        row->setContentsMargins(40, 12, 12, 12);
        // The disk wording is only a starting value; refresh sets the text for the model's actual
        // place whenever it finds the model offline.
        text = new TextLine(AudioPlaceTexts::offlineText(AudioPlace::disk), AppTextStyles::body(), PaletteRole::text,
                            this);
        text->setObjectName(QStringLiteral("uploading-offline-text"));
        row->addWidget(text, 1);
    }

    TextLine *text = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The palette is read at each paint instead of being stored, so a repaint after a theme
        // change picks up the new colours.
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(box, palette.warningSoft);
        AppIcon(LucideIcons::wifiOff).paint(painter, QRectF(12, 14, 18, 18), 18, palette.warning);
    }
};
} // namespace

// The round status badge: the primary look while uploading, the warning look
// (with the offline icon) while there is no connection.
class UploadingChunksDialog::Badge final : public QWidget
{
public:
    explicit Badge(QWidget *parent) : QWidget(parent) { setFixedSize(64, 64); }
    void setOffline(bool offline)
    {
        // refresh calls this on every model change, so an unchanged state returns without a
        // repaint.
        if (offline == _offline)
            return;
        _offline = offline;
        update();
    }
    bool offline() const { return _offline; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_offline ? palette.warningSoft : palette.primarySoft);
        painter.drawEllipse(QRectF(rect()));
        const AppIcon icon(_offline ? LucideIcons::wifiOff : LucideIcons::cloudUpload);
        // Centres the 28 px icon in the 64 px badge: (64 - 28) / 2 = 18 on each side.
        icon.paint(painter, QRectF(18, 18, 28, 28), 28, _offline ? palette.warning : palette.primary);
    }

private:
    bool _offline = false;
};

// Uses the given model, or builds one from the total in the request's data and the completer. A
// model passed in is expected to have its own way to answer, since the completer goes only to the
// one built here.
UploadingChunksDialog::UploadingChunksDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                                             UploadingChunksDialogModel *model, QWidget *parent)
    : QWidget(parent),
      _description(request.description.isEmpty() ? QString::fromUtf8(kDefaultDescription) : request.description),
      _model(model ? model
                   : new UploadingChunksDialogModel(uploadingChunksTotalIn(request.data), completer))
{
    setObjectName(QStringLiteral("uploading-chunks-dialog"));
    // The dialog becomes the owner either way, so a caller that passes a model must not delete it
    // afterwards.
    _model->setParent(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 28, 24, 24);
    layout->setSpacing(16);
    _badge = new Badge(this);
    _badge->setObjectName(QStringLiteral("uploading-status-badge"));
    layout->addWidget(_badge, 0, Qt::AlignHCenter);
    _title = new TextLine(request.title.isEmpty() ? QString::fromUtf8(kDefaultTitle) : request.title,
                          AppTextStyles::displayMd(), PaletteRole::text, this);
    _title->setObjectName(QStringLiteral("uploading-title"));
    _title->setAlignment(Qt::AlignHCenter);
    _title->setHeading(true);
    layout->addWidget(_title);
    _descriptionText = new TextLine(_description, AppTextStyles::body(), PaletteRole::textMuted, this);
    _descriptionText->setObjectName(QStringLiteral("uploading-description"));
    _descriptionText->setAlignment(Qt::AlignHCenter);
    layout->addWidget(_descriptionText);
    auto *offlineWarning = new OfflineWarning(this);
    _offlineWarning = offlineWarning;
    _offlineText = offlineWarning->text;
    _offlineWarning->setObjectName(QStringLiteral("uploading-offline-warning"));
    layout->addWidget(_offlineWarning);
    _progress = new UploadProgressBar({std::nullopt, PaletteRole::primary, QString()}, this);
    _progress->setObjectName(QStringLiteral("uploading-progress"));
    layout->addWidget(_progress);

    AppButton::Params background;
    background.label = QStringLiteral("Continuar en segundo plano");
    background.variant = AppButtonVariant::secondary;
    background.fullWidth = true;
    // Capturing this is sound because the button is a child of the dialog and is destroyed with
    // it.
    background.onPressed = [this] { _model->continueInBackground(); };
    _background = new AppButton(background, this);
    _background->setObjectName(QStringLiteral("uploading-continue-background"));
    layout->addWidget(_background);

    // Connected before start, so changes signalled while starting are not missed. The first
    // refresh gives the widgets the initial state, and the one after start shows what starting
    // changed even if no signal came.
    connect(_model, &core::BaseViewModel::changed, this, &UploadingChunksDialog::refresh);
    refresh();
    _model->start();
    refresh();
}

UploadingChunksDialog::~UploadingChunksDialog()
{
    // Runs while the model is still alive: as a child object it is deleted later, in the QObject
    // base destructor.
    _model->dispose();
}

// Sets everything from the model's present state, so it can be called repeatedly and in any order
// of changes.
void UploadingChunksDialog::refresh()
{
    const bool offline = _model->sinConexion();
    _badge->setOffline(offline);
    // The description and the warning box swap places: exactly one of them is shown at a time.
    _descriptionText->setVisible(!offline);
    _offlineWarning->setVisible(offline);
    if (offline)
        _offlineText->setText(AudioPlaceTexts::offlineText(_model->audioPlace()));
    // Counted in minutes of the recording, as the recording page behind it
    // and the pending-uploads cards count them: one count everywhere, and
    // the therapist never meets the word "tramo".
    _progress->setParams({_model->minutesBarValue(), offline ? PaletteRole::warning : PaletteRole::primary,
                          _model->minutesLabel() + QStringLiteral(" minutos procesados")});
    // The asker's words offer to go on in the background: they show only
    // beside the button that does it. Without it (the last minute is on its
    // way) the dialog says what it does without asking.
    const bool background = _model->canContinueInBackground();
    // Must be read before setVisible changes it. isHidden looks at the button's own state, not at
    // whether the dialog is on screen, so this is true only on the step from hidden to offered;
    // later refreshes leave the focus alone.
    const bool appears = background && _background->isHidden();
    _background->setVisible(background);
    // Its only control, offered after the dialog opened: the keyboard starts
    // there (ring shown), unless it is elsewhere already, as on a question
    // shown over this dialog.
    if (appears) {
        const QWidget *focused = QApplication::focusWidget();
        // Focus is taken when nobody has it, or when it is on the dialog or inside it. A focused
        // widget in another window fails all three tests and keeps it.
        if (!focused || focused == this || focused->isAncestorOf(this)) {
            core::InputModality::markAnswer(_background);
            _background->setFocus(Qt::PopupFocusReason);
        }
    }
    // Set even while offline, when the label is hidden, so the right words are ready once the
    // connection returns.
    _descriptionText->setText(background ? _description
                                         : AudioPlaceTexts::processingText(_model->audioPlace(),
                                                                           QString::fromUtf8(kDefaultDescription)));
    // Hidden rows and longer or shorter texts change the preferred height, so the parent layout
    // has to ask for sizeHint again.
    updateGeometry();
}

QSize UploadingChunksDialog::sizeHint() const
{
    // Wrapped text makes the height depend on the width, so it is computed for kMaxWidth. Hidden
    // widgets take no room in the layout, so the height follows the rows on display.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(kMaxWidth)
                                                     : layout()->sizeHint().height();
    return QSize(kMaxWidth, height);
}

void UploadingChunksDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event ends it here; left ignored, Escape would travel on to the parent
        // widget, which could act on it.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UploadingChunksDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Only the rounded shape is filled, so the corners outside it are left unpainted.
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, AppPalette::current().surface);
}
