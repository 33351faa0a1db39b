#include "ui/widgets/notes/transcript_sheets.h"

#include "core/overlay_host.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

void closeOverlayOf(QWidget *content, const QVariant &value)
{
    core::OverlayHost *host = nullptr;
    for (QWidget *p = content ? content->parentWidget() : nullptr; p && !host; p = p->parentWidget())
        host = qobject_cast<core::OverlayHost *>(p);
    // The opener keeps the overlay's id on its content.
    if (host && content->property("overlayId").isValid())
        host->close(content->property("overlayId").toInt(), value);
}

namespace {

class Handle final : public QWidget
{
public:
    explicit Handle(QWidget *parent) : QWidget(parent) { setFixedHeight(16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppPalette::current().border);
        painter.drawRoundedRect(QRectF(width() / 2.0 - 18, 6, 36, 4), 2, 2);
    }
};

void paintSurface(QWidget *widget, double radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::current().surface);
    painter.drawRoundedRect(QRectF(widget->rect()), radius, radius);
}

class SheetFrame : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override { paintSurface(this, 16); }
};

} // namespace

TranscriptCopySheet::TranscriptCopySheet(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("transcript-copy-sheet-content"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, AppPalette::current().surface);
    setPalette(colours);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 20);
    column->setSpacing(8);
    column->addWidget(new Handle(this));
    AppButton::Params copy;
    copy.label = QStringLiteral("Copiar");
    copy.variant = AppButtonVariant::secondary;
    copy.fullWidth = true;
    copy.onPressed = [this] { closeOverlayOf(this, QStringLiteral("texto")); };
    auto *copyButton = new AppButton(copy, this);
    copyButton->setObjectName(QStringLiteral("transcript-copy-text"));
    column->addWidget(copyButton);
    AppButton::Params cite = copy;
    cite.label = QStringLiteral("Copiar como Cita");
    cite.onPressed = [this] { closeOverlayOf(this, QStringLiteral("cita")); };
    auto *citeButton = new AppButton(cite, this);
    citeButton->setObjectName(QStringLiteral("transcript-copy-cita"));
    column->addWidget(citeButton);
}

QWidget *makeTranscriptCopyDialog(const QString &quien, const QString &texto)
{
    // The answers close the dialog that holds them, made just below.
    auto frame = std::make_shared<QPointer<QWidget>>();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The turn being copied, as the therapist read it in the transcript.
    auto *quote = new TextLine(QStringLiteral("“") + texto.simplified() + QStringLiteral("”"), AppTextStyles::body(),
                               PaletteRole::textMuted, body);
    quote->setObjectName(QStringLiteral("transcript-copy-turn"));
    quote->setMaxLines(3);
    quote->setElide(true);
    column->addWidget(quote);
    column->addSpacing(4);
    AppButton::Params copy;
    copy.label = QStringLiteral("Copiar");
    copy.variant = AppButtonVariant::secondary;
    copy.fullWidth = true;
    copy.onPressed = [frame] { closeOverlayOf(*frame, QStringLiteral("texto")); };
    auto *copyButton = new AppButton(copy, body);
    copyButton->setObjectName(QStringLiteral("transcript-copy-text"));
    column->addWidget(copyButton);
    AppButton::Params cite = copy;
    cite.label = QStringLiteral("Copiar como Cita");
    cite.onPressed = [frame] { closeOverlayOf(*frame, QStringLiteral("cita")); };
    auto *citeButton = new AppButton(cite, body);
    citeButton->setObjectName(QStringLiteral("transcript-copy-cita"));
    column->addWidget(citeButton);
    DesktopDialogFrame::Params params;
    params.title = QStringLiteral("Copiar mensaje");
    params.subtitle = quien;
    params.body = body;
    params.width = 400;
    params.onClose = [frame] { closeOverlayOf(*frame, QVariant()); };
    auto *dialog = new DesktopDialogFrame(params);
    dialog->setObjectName(QStringLiteral("transcript-copy-dialog-content"));
    *frame = dialog;
    return dialog;
}

TranscriptOriginalDialog::TranscriptOriginalDialog(const QString &original, const QString &correccion, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("transcript-original"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, AppPalette::current().surface);
    setPalette(colours);
    setMinimumWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    auto *title = new TextLine(QStringLiteral("Ver original"), AppTextStyles::title(), PaletteRole::text, this);
    title->setHeading(true);
    column->addWidget(title);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(16);
    for (const auto &[heading, text, key] : {std::tuple{QStringLiteral("Original"), original, "transcript-original-text"},
                                             std::tuple{QStringLiteral("Corrección"), correccion, "transcript-corrected-text"}}) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(new TextLine(heading, AppTextStyles::label(), PaletteRole::textMuted, this));
        auto *body = new TextLine(text, AppTextStyles::body(), PaletteRole::text, this);
        body->setObjectName(QString::fromLatin1(key));
        box->addWidget(body);
        box->addStretch();
        columns->addLayout(box, 1);
    }
    column->addLayout(columns);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    AppButton::Params close;
    close.label = QStringLiteral("Cerrar");
    close.variant = AppButtonVariant::text;
    close.onPressed = [this] { closeOverlayOf(this, false); };
    auto *closeButton = new AppButton(close, this);
    closeButton->setObjectName(QStringLiteral("transcript-original-close"));
    buttons->addWidget(closeButton);
    AppButton::Params revert;
    revert.label = QStringLiteral("Revertir");
    revert.onPressed = [this] { closeOverlayOf(this, true); };
    auto *revertButton = new AppButton(revert, this);
    revertButton->setObjectName(QStringLiteral("transcript-original-revert"));
    buttons->addWidget(revertButton);
    column->addLayout(buttons);
}
