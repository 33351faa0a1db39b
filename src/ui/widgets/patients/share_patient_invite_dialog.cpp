/*
 * Shows a patient's personal link together with an editable message, and sends them by clipboard,
 * WhatsApp or e-mail. The constructor builds the link row, the message field, three buttons and a
 * note from the parameters it keeps. The copy button in the link row takes the bare link, while
 * the other actions read the message through messageText() at the moment of the press, so edits
 * are included. Two flags record what was copied, and refreshButtons() turns them into labels and
 * icons. Notices go to the optional feedback callback: after each copy, and for WhatsApp or e-mail
 * only when opening fails.
 */
#include "ui/widgets/patients/share_patient_invite_dialog.h"

#include "core/service_locator.h"
#include "core/url_helpers.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/desk_field_label.h"
#include "ui/widgets/patients/desk_note.h"
#include "ui/widgets/patients/share_patient_invite_sheet.h"
#include "utils/therapist_whatsapp.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The bordered row with the link and its copy button. The button is created by the dialog, which
// keeps a pointer to relabel it, but the layout makes it a child of this row.
class LinkRow final : public QWidget
{
public:
    LinkRow(const QString &link, AppButton *copy)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 8, 8);
        row->setSpacing(10);
        row->addWidget(new IconGlyph(LucideIcons::link, 18, PaletteRole::primary));
        auto *text = new TextLine(link, AppDesktopText::body(), PaletteRole::text);
        text->setObjectName(QStringLiteral("share-patient-invite-url"));
        text->setMaxLines(1);
        text->setElide(true);
        // Ignoring the width hint keeps a long link from widening the dialog; the text takes the
        // space left beside the button and is elided.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(text, 1);
        row->addWidget(copy);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ThemeColor(PaletteRole::border).resolve(), 1));
        painter.setBrush(ThemeColor(PaletteRole::background).resolve());
        // Half a pixel of inset keeps the 1 px border inside the widget, and a radius of 11.5 on
        // that path gives an outer corner of 12.
        painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    }
};

// The returned box has no parent yet; it owns the label and the content, and the caller must place
// it in a layout.
QWidget *labelled(const QString &label, QWidget *content)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new DeskFieldLabel(label));
    column->addWidget(content);
    return box;
}

} // namespace

// Reduces a phone to the digits used in the chat link, or gives none when it lacks a leading "+"
// or has fewer than eight digits. "+12 345-678" gives "12345678"; "+12 345-67" has only seven
// digits and gives none, as does "12 345 678".
std::optional<QString> SharePatientInviteDialog::whatsAppDigits(const std::optional<QString> &telefono)
{
    const QString phone = telefono.value_or(QString()).trimmed();
    if (!phone.startsWith(QLatin1Char('+')))
        return std::nullopt;
    QString digits;
    // Compares with '0' to '9' rather than using QChar::isDigit(), which also accepts digits of
    // other scripts; whatsAppUri() later converts the result to Latin-1.
    for (const QChar c : phone)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    if (digits.size() <= 7)
        return std::nullopt;
    return digits;
}

// Without usable digits the path ends at the slash, directly followed by "?text=", so the link
// names no recipient. noteText() uses the same test to tell the user which case applies.
QUrl SharePatientInviteDialog::whatsAppUri(const std::optional<QString> &telefono, const QString &message)
{
    const QByteArray encoded = utils::TherapistWhatsApp::clickToChatBase() + '/'
                               + whatsAppDigits(telefono).value_or(QString()).toLatin1() + "?text="
                               + utils::TherapistWhatsApp::formEncode(message);
    // The bytes are already percent-encoded, so they are parsed as they are; building the URL from
    // a decoded string could change characters such as an encoded "&" in the message.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QUrl SharePatientInviteDialog::emailUri(const std::optional<QString> &email, const QString &message)
{
    // Only the address gets its "@" back; the subject and body stay fully encoded, so an "&" or
    // "?" in the message cannot start another field. A missing address gives "mailto:?subject=…",
    // leaving the recipient blank.
    const QByteArray encoded = "mailto:" + core::UrlHelpers::encodeComponent(email.value_or(QString()).trimmed())
                                                .replace("%40", "@")
                               + "?subject=" + core::UrlHelpers::encodeComponent(QStringLiteral("Tu acceso a Halvora"))
                               + "&body=" + core::UrlHelpers::encodeComponent(message);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

SharePatientInviteDialog::SharePatientInviteDialog(Params params, QWidget *parent)
    : QWidget(parent), _params(std::move(params))
{
    // Refers to the member, since the parameter has been moved from by now.
    const QString &nombre = _params.nombre;
    const QString fullName = _params.nombreCompleto.value_or(QString()).trimmed();

    AppButton::Params copy;
    copy.label = QStringLiteral("Copiar");
    copy.icon = LucideIcons::copy;
    copy.size = AppButtonSize::small;
    copy.height = 36;
    copy.onPressed = [this] { copyLink(); };
    _copyLink = new AppButton(copy);
    _copyLink->setObjectName(QStringLiteral("share-patient-invite-copy"));

    DesktopTextField::Params message;
    message.initialValue = patientInviteShareText(nombre, _params.link);
    message.minLines = 4;
    message.maxLines = 6;
    message.semanticLabel = QStringLiteral("Mensaje");
    // An edit makes the "Copiado" mark on the message button untrue, so it is withdrawn. Testing
    // the flag first avoids refreshing the buttons on every keystroke. The link's mark has no such
    // reset because the link cannot be edited here.
    message.onChanged = [this](const QString &) {
        if (_messageCopied) {
            _messageCopied = false;
            refreshButtons();
        }
    };
    _message = new DesktopTextField(message);
    _message->setObjectName(QStringLiteral("share-patient-invite-message"));

    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    // Adds an equally stretched button to the row and returns it, so that the caller can name it
    // or keep it. It captures locals by reference and is therefore only for use within this
    // constructor; the actions passed in capture `this`.
    const auto button = [&](const QString &label, AppIcon icon, AppButtonVariant variant, std::function<void()> action) {
        AppButton::Params p;
        p.label = label;
        p.icon = icon;
        p.variant = variant;
        p.height = 48;
        p.fullWidth = true;
        p.onPressed = std::move(action);
        auto *widget = new AppButton(p);
        buttonRow->addWidget(widget, 1);
        return widget;
    };
    button(QStringLiteral("WhatsApp"), LucideIcons::messageCircle, AppButtonVariant::primary, [this] { openWhatsApp(); })
        ->setObjectName(QStringLiteral("share-patient-invite-whatsapp"));
    button(QStringLiteral("Email"), LucideIcons::mail, AppButtonVariant::secondary, [this] { openEmail(); })
        ->setObjectName(QStringLiteral("share-patient-invite-email"));
    _copyMessage = button(QStringLiteral("Copiar mensaje"), LucideIcons::copy, AppButtonVariant::secondary,
                          [this] { copyMessage(); });
    // The object name ends in "share", but this button copies the message.
    _copyMessage->setObjectName(QStringLiteral("share-patient-invite-share"));

    auto *noteLine = new TextLine(noteText(), AppTextStyles::sans(500, 13, 19));
    noteLine->setObjectName(QStringLiteral("share-patient-invite-note-text"));
    auto *note = new DeskNote(noteLine, LucideIcons::info, DeskNoteTone::neutral);
    note->setObjectName(QStringLiteral("share-patient-invite-note"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // A missing or blank full name falls back to the short one.
    column->addWidget(labelled(QStringLiteral("Link personal de ") + (fullName.isEmpty() ? nombre : fullName),
                               new LinkRow(_params.link, _copyLink)));
    column->addWidget(labelled(QStringLiteral("Mensaje"), _message));
    column->addWidget(buttons);
    column->addWidget(note);

    DesktopDialogFrame::Params frame;
    frame.title = QStringLiteral("Enviar link a ") + nombre;
    frame.subtitle = QStringLiteral("Con este link ") + nombre
                     + QStringLiteral(" crea su cuenta iniciando sesión con Google o Apple. Sus datos ya están "
                                      "cargados: no completa ningún formulario.");
    frame.body = body;
    frame.width = 600;
    _frame = new DesktopDialogFrame(frame);
    _frame->setObjectName(QStringLiteral("share-patient-invite-sheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
}

QString SharePatientInviteDialog::noteText() const
{
    // A result here implies that `telefono` holds a value, because an absent phone becomes an
    // empty string and fails the "+" test; that is what permits the dereference below.
    if (whatsAppDigits(_params.telefono))
        return QStringLiteral("WhatsApp se abre con el mensaje listo para ") + _params.telefono->trimmed()
               + QStringLiteral(". El link es solo para ") + _params.nombre + QLatin1Char('.');
    return QStringLiteral("WhatsApp se abre con el mensaje listo para elegir a quién enviarlo. El link es solo para ")
           + _params.nombre + QLatin1Char('.');
}

// Gives the trimmed field text, or the default message when the field is blank, so copying or
// sending never goes out empty just because the user cleared it.
QString SharePatientInviteDialog::messageText() const
{
    const QString text = _message->text().trimmed();
    return text.isEmpty() ? patientInviteShareText(_params.nombre, _params.link) : text;
}

void SharePatientInviteDialog::feedback(const QString &text) const
{
    if (_params.feedback)
        _params.feedback(text);
}

// Derives both buttons entirely from the two flags, so it can be called after any change; it needs
// both buttons to have been created.
void SharePatientInviteDialog::refreshButtons()
{
    _copyLink->setLabel(_linkCopied ? QStringLiteral("Copiado") : QStringLiteral("Copiar"));
    _copyLink->setIcon(_linkCopied ? AppIcon(LucideIcons::check) : AppIcon(LucideIcons::copy));
    _copyMessage->setLabel(_messageCopied ? QStringLiteral("Copiado") : QStringLiteral("Copiar mensaje"));
    _copyMessage->setIcon(_messageCopied ? AppIcon(LucideIcons::check) : AppIcon(LucideIcons::copy));
}

void SharePatientInviteDialog::copyLink()
{
    // Takes the link from the parameters, so edits to the message have no effect on it.
    core::locator().get<Clipboard>().setText(_params.link);
    _linkCopied = true;
    refreshButtons();
    feedback(QStringLiteral("Link copiado"));
}

// After the field has been cleared this copies the default message, although the field itself
// stays empty.
void SharePatientInviteDialog::copyMessage()
{
    core::locator().get<Clipboard>().setText(messageText());
    _messageCopied = true;
    refreshButtons();
    feedback(QStringLiteral("Mensaje copiado"));
}

void SharePatientInviteDialog::openWhatsApp()
{
    // The phone is judged again by whatsAppDigits(); an unsuitable one still opens WhatsApp,
    // without a recipient. Success gives no notice.
    if (!core::locator().get<platform::UrlLauncher>().openExternal(whatsAppUri(_params.telefono, messageText())))
        feedback(QStringLiteral("No se pudo abrir WhatsApp."));
}

void SharePatientInviteDialog::openEmail()
{
    if (!core::locator().get<platform::UrlLauncher>().openExternal(emailUri(_params.email, messageText())))
        feedback(QStringLiteral("No se pudo abrir el correo."));
}

#include "moc_share_patient_invite_dialog.cpp"
