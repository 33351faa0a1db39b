/*
 * Puts a patient's invitation link in front of the user, either in a desktop dialog or in the
 * bottom sheet built here. showSharePatientInviteSheet is the way in: it chooses the surface,
 * hands over the texts and callbacks, and waits for the surface to finish. In the sheet, the
 * buttons lead to copyLink and share, which report through the feedback callback and then, like
 * the round close button, end in close, which answers the completer. The standard message has a
 * single source, used both to fill the text field and to replace it when it is left blank.
 */
#include "ui/widgets/patients/share_patient_invite_sheet.h"

#include "core/service_locator.h"
#include "platform/clipboard.h"
#include "platform/share_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/bottom_sheets/bottom_sheet_type.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/share_patient_invite_dialog.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// Joins the pieces as given, with no trimming or escaping, so an empty name leaves "Hola , te di
// de alta". The link stands last, with nothing after it that a messaging app could take for part
// of the address.
QString patientInviteShareText(const QString &nombre, const QString &link)
{
    return QStringLiteral("Hola ") + nombre
           + QStringLiteral(", te di de alta en Halvora. Entrá con Google o Apple (no tenés que completar ningún "
                            "formulario): ")
           + link;
}

namespace {

// The link on one line beside a link icon, in a rounded box.
class LinkBox final : public QWidget
{
public:
    explicit LinkBox(const QString &link)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        row->addWidget(new IconGlyph(LucideIcons::link, 18, PaletteRole::primary));
        auto *text = new TextLine(link, AppTextStyles::meta(), PaletteRole::text);
        text->setObjectName(QStringLiteral("share-patient-invite-url"));
        text->setMaxLines(1);
        text->setElide(true);
        // Ignoring the text's own width keeps a long link from widening the whole sheet. The label
        // takes what the row has left through its stretch of 1 and elides the rest.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ThemeColor(PaletteRole::border).resolve(), 1));
        painter.setBrush(ThemeColor(PaletteRole::background).resolve());
        // A 1 px pen is centred on its path, so the box moves in by half a pixel on each side to
        // keep the whole stroke inside the widget. The radius of 11.5 gives the outer edge a
        // radius of 12.
        painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    }
};

} // namespace

SharePatientInviteSheet::SharePatientInviteSheet(QString nombre, QString link,
                                                 std::function<void(const QString &)> feedback,
                                                 core::SheetCompleter completer, QWidget *parent)
    : QWidget(parent),
      _nombre(std::move(nombre)),
      _link(std::move(link)),
      _feedback(std::move(feedback)),
      _completer(std::move(completer))
{
    setObjectName(QStringLiteral("share-patient-invite-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 20);
    column->setSpacing(16);

    // Only holds the place of the grab handle. The visible pill is drawn by paintEvent at y = 10
    // with the same 36 x 4 size, so the column's top margin, this size and the painted rectangle
    // have to change together.
    auto *handle = new QWidget;
    handle->setFixedSize(36, 4);
    handle->setObjectName(QStringLiteral("share-patient-invite-handle"));
    handle->setAutoFillBackground(false);
    column->addWidget(handle, 0, Qt::AlignHCenter);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new TextLine(QStringLiteral("Enviar link a ") + _nombre, AppTextStyles::displayMd(), PaletteRole::text);
    title->setHeading(true);
    title->setObjectName(QStringLiteral("share-patient-invite-title"));
    titles->addWidget(title);
    titles->addWidget(new TextLine(QStringLiteral("Entra con Google o Apple. No completa ningún formulario."),
                                   AppTextStyles::meta(), PaletteRole::textMuted));
    top->addLayout(titles, 1);
    CircleIconButton::Params closeButton;
    closeButton.icon = LucideIcons::x;
    closeButton.label = QStringLiteral("Cerrar");
    closeButton.onTap = [this] { close(); };
    auto *closer = new CircleIconButton(closeButton);
    closer->setToolTip(QStringLiteral("Cerrar"));
    closer->setObjectName(QStringLiteral("share-patient-invite-close"));
    top->addWidget(closer, 0, Qt::AlignTop);
    column->addLayout(top);

    column->addWidget(new LinkBox(_link));

    AppTextArea::Params message;
    message.label = QStringLiteral("Mensaje");
    message.initialValue = patientInviteShareText(_nombre, _link);
    message.minLines = 2;
    message.maxLines = 4;
    _message = new AppTextArea(message);
    _message->setObjectName(QStringLiteral("share-patient-invite-message"));
    column->addWidget(_message);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    AppButton::Params copy;
    copy.label = QStringLiteral("Copiar");
    copy.icon = LucideIcons::copy;
    copy.variant = AppButtonVariant::secondary;
    copy.fullWidth = true;
    copy.onPressed = [this] { copyLink(); };
    auto *copyButton = new AppButton(copy);
    copyButton->setObjectName(QStringLiteral("share-patient-invite-copy"));
    buttons->addWidget(copyButton, 1);
    AppButton::Params shareParams;
    shareParams.label = QStringLiteral("Compartir");
    shareParams.icon = LucideIcons::share2;
    shareParams.fullWidth = true;
    // The click handler can't await, so the coroutine is spawned and runs on after the handler
    // returns. It may still be waiting when the sheet is destroyed, which share allows for.
    shareParams.onPressed = [this] { core::spawn(share(), "SharePatientInviteSheet.share"); };
    auto *shareButton = new AppButton(shareParams);
    shareButton->setObjectName(QStringLiteral("share-patient-invite-share"));
    buttons->addWidget(shareButton, 1);
    column->addLayout(buttons);
}

QString SharePatientInviteSheet::messageText() const
{
    const QString text = _message->text().trimmed();
    // A field holding only spaces trims to empty and yields the standard text, so a blank message
    // still carries the link. Any other edit is kept as typed, even if the link was taken out of
    // it.
    return text.isEmpty() ? patientInviteShareText(_nombre, _link) : text;
}

// Hides the non-virtual QWidget::close, so a call through a QWidget pointer doesn't come here. It
// leaves the widget itself alone and only answers the completer, with the same response after
// copying, sharing or a plain close; whoever awaits the sheet can't tell these apart. An empty
// completer is skipped.
void SharePatientInviteSheet::close()
{
    if (_completer)
        _completer(core::SheetResponse{false, {}});
}

// Copies the bare link, not the message, whatever has been typed in the field.
void SharePatientInviteSheet::copyLink()
{
    core::locator().get<Clipboard>().setText(_link);
    if (_feedback)
        _feedback(QStringLiteral("Link copiado"));
    // Comes last because answering the completer may end the sheet's life; no member is read after
    // it.
    close();
}

core::Task<> SharePatientInviteSheet::share()
{
    // The guard, the text and the callback are taken into the coroutine's frame before the first
    // suspension. The sheet may be gone when the wait ends, so from there on only these locals are
    // used until the guard has been checked.
    const core::AliveToken::Guard alive = _alive.guard();
    const QString text = messageText();
    const std::function<void(const QString &)> feedback = _feedback;
    const bool shared = co_await core::locator().get<ShareService>().shareText(text, QStringLiteral("Tu acceso a Halvora"));
    if (!shared) {
        // No share sheet on this system: the message goes to the clipboard.
        core::locator().get<Clipboard>().setText(text);
        if (feedback)
            feedback(QStringLiteral("Mensaje copiado"));
    }
    // Feedback is given even if the sheet has been destroyed meanwhile, but close reads a member
    // and needs it alive.
    if (alive)
        close();
}

void SharePatientInviteSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    // Rounded at the top only.
    QPainterPath shape;
    // The two shapes added below overlap. Under the default odd-even rule the shared area would
    // stay unfilled; the winding rule fills their union.
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(box, 20, 20);
    // Covers everything below the top 20 px, which squares off the lower corners and leaves the
    // upper two round.
    shape.addRect(QRectF(0, 20, box.width(), box.height() - 20));
    painter.fillPath(shape, ThemeColor(PaletteRole::surface).resolve());
    QPainterPath handle;
    // Centred across the sheet: at a width of 400 the pill starts at x = 182.
    handle.addRoundedRect(QRectF((box.width() - 36) / 2, 10, 36, 4), 2, 2);
    painter.fillPath(handle, ThemeColor(PaletteRole::borderStrong).resolve());
}

// The strings and the callback are taken by value and so stay valid across the waits. `context` is
// a bare pointer and is read only before the first of them. The full name, phone and e-mail reach
// the dialog alone; the sheet has no use for them.
core::Task<> showSharePatientInviteSheet(QWidget *context, QString nombre,
                                         std::function<void(const QString &)> feedback, QString link,
                                         std::optional<QString> nombreCompleto, std::optional<QString> telefono,
                                         std::optional<QString> email)
{
    core::ServiceLocator &locator = core::locator();
    // Both conditions must hold: with a sidebar but no registered dialog service, the bottom sheet
    // is used instead.
    if (DesktopShellScope::hasSidebarOf(context) && locator.isRegistered<DesktopDialogService>()) {
        SharePatientInviteDialog::Params params;
        params.nombre = nombre;
        params.link = link;
        params.nombreCompleto = nombreCompleto;
        params.telefono = telefono;
        params.email = email;
        params.feedback = feedback;
        auto *dialog = new SharePatientInviteDialog(params);
        co_await locator.get<DesktopDialogService>().showDialog(dialog);
        co_return;
    }
    core::BottomSheetService &sheets = locator.get<core::BottomSheetService>();
    QHash<int, core::SheetBuilder> builders;
    // The builder captures copies, so it doesn't depend on this coroutine's frame. It is
    // registered anew on each call because the name, link and callback belong to this one patient.
    builders.insert(int(BottomSheetType::sharePatientInvite),
                    [nombre, link, feedback](const core::SheetRequest &, core::SheetCompleter completer) -> QWidget * {
                        return new SharePatientInviteSheet(nombre, link, feedback, std::move(completer));
                    });
    sheets.registerCustomSheetBuilders(builders);
    // Left empty, since the builder ignores the request and gets its data from the captures.
    const core::SheetRequest request;
    co_await sheets.showCustomSheet(int(BottomSheetType::sharePatientInvite), request);
}

#include "moc_share_patient_invite_sheet.cpp"
