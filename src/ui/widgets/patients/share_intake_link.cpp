/*
 * Lets the user pick an admission form and sends its link out by copy, share, WhatsApp or email.
 * shareOrCopyIntakeLink runs the whole path: showShareIntakeLinkSheet shows a dialog or a bottom
 * sheet and returns an action with a link, or nothing if dismissed, and sendIntakeLink carries the
 * action out. In the sheet _chosenId is the shared state: choose changes it and refresh brings the
 * rows, the link text and the buttons in line. Where sharing or opening an address fails, the link
 * goes to the clipboard instead.
 */
#include "ui/widgets/patients/share_intake_link.h"

#include "config/app_config.h"
#include "core/bottom_sheet_service.h"
#include "core/service_locator.h"
#include "platform/clipboard.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/intake_forms/formulario_audience_badge.h"
#include "ui/widgets/intake_forms/kid_form_confirmation.h"
#include "ui/widgets/patients/share_intake_link_dialog.h"
#include "ui/widgets/shell/desktop_shell_scope.h"
#include "utils/therapist_whatsapp.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The builder is registered and the sheet requested under this one number, so both calls must use
// it.
constexpr int kShareSheetType = 3404;

QByteArray componentEncode(const QString &text)
{
    // RFC 3986 unreserved characters stay; everything else, a blank included, is %XX of its UTF-8 bytes.
    return QUrl::toPercentEncoding(text);
}

} // namespace

QString shareIntakeLinkActionText(ShareIntakeLinkAction action)
{
    // Indexed by the action's numeric value, so the names must stay in the order of the enum and a
    // new action needs a name here.
    static const char *const names[] = {"copy", "share", "whatsapp", "email"};
    return QStringLiteral("ShareIntakeLinkAction.") + QString::fromLatin1(names[int(action)]);
}

QString intakeAdmissionShareText(const QString &link)
{
    return QStringLiteral("Se solicita completar el siguiente formulario de admision en la plataforma Halvora, para poder "
                          "agendar una consulta. Ingresa al siguiente link para continuar: ")
           + link;
}

QUrl intakeEmailUri(const QString &link)
{
    // Only the subject and body go through componentEncode, so the ? and & around them keep their
    // meaning: "admisión" becomes "admisi%C3%B3n" and a blank %20.
    const QByteArray encoded = "mailto:?subject=" + componentEncode(QStringLiteral("Formulario de admisión")) + "&body="
                               + componentEncode(intakeAdmissionShareText(link));
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QUrl intakeWhatsAppUri(const QString &link)
{
    const QByteArray encoded =
        utils::TherapistWhatsApp::clickToChatBase() + "/?text=" + componentEncode(intakeAdmissionShareText(link));
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// The form preselected in the sheet: the first one with enLink set, else the first of the list,
// else none. If the second and third both have it, the second is chosen.
std::optional<QString> initialIntakeFormId(const QList<models::FormularioAdmision> &formularios)
{
    for (const models::FormularioAdmision &form : formularios)
        if (form.enLink())
            return form.id();
    if (formularios.isEmpty())
        return std::nullopt;
    return formularios.first().id();
}

// Singular, plural and zero are worded apart: 1 question and 0 answers give "1 pregunta · sin
// respuestas aún", 5 and 12 give "5 preguntas · 12 respuestas".
QString intakeFormMetaLabel(const models::FormularioAdmision &formulario)
{
    const int preguntas = int(formulario.preguntas().size());
    const int respuestas = formulario.respuestas();
    const QString left = preguntas == 1 ? QStringLiteral("1 pregunta") : QString::number(preguntas) + QStringLiteral(" preguntas");
    const QString right = respuestas == 0   ? QStringLiteral("sin respuestas aún")
                          : respuestas == 1 ? QStringLiteral("1 respuesta")
                                            : QString::number(respuestas) + QStringLiteral(" respuestas");
    return left + QStringLiteral(" · ") + right;
}

// Drops the scheme in any letter case. At most one is cut, as the loop returns at the first match,
// and a link with neither comes back unchanged.
QString intakeLinkDisplay(const QString &link)
{
    for (const QString &scheme : {QStringLiteral("https://"), QStringLiteral("http://")})
        if (link.startsWith(scheme, Qt::CaseInsensitive))
            return link.mid(scheme.size());
    return link;
}

// ---- The compact sheet

// One form: radio mark, name with its audience badge, questions and answers.
class ShareIntakeLinkSheet::FormRow final : public TapSurface
{
public:
    FormRow(const models::FormularioAdmision &form, bool last, QWidget *parent = nullptr)
        : TapSurface(WithoutAction::inert, parent), _last(last)
    {
        setObjectName(QStringLiteral("share-intake-form-") + form.id());
        setAccessibleRole(QAccessible::RadioButton);
        setAccessibleName(form.nombre());
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 12, 4, 12);
        row->setSpacing(12);
        _mark = new QWidget;
        _mark->setFixedSize(22, 22);
        // The mark is a plain QWidget, so the row catches its paint event and draws it in
        // eventFilter.
        _mark->installEventFilter(this);
        row->addWidget(_mark, 0, Qt::AlignVCenter);
        auto *texts = new QWidget;
        auto *column = new QVBoxLayout(texts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        auto *name = new TextLine(form.nombre(), AppTextStyles::label(), PaletteRole::text);
        name->setMaxLines(1);
        name->setElide(true);
        nameRow->addWidget(name, 1);
        nameRow->addWidget(new FormularioAudienceBadge(form.esInfantojuvenil()));
        column->addLayout(nameRow);
        column->addWidget(new TextLine(intakeFormMetaLabel(form), AppTextStyles::meta(), PaletteRole::textMuted));
        row->addWidget(texts, 1);
    }

    void setChosen(bool chosen)
    {
        _chosen = chosen;
        setAccessibleChecked(chosen);
        _mark->update();
    }
    bool chosen() const { return _chosen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _mark && event->type() == QEvent::Paint) {
            const AppPalette &palette = AppPalette::current();
            QPainter painter(_mark);
            painter.setRenderHint(QPainter::Antialiasing);
            // The pen is centred on the ellipse, so an inset of half its width keeps the ring
            // inside the 22 square: chosen, 6 wide, gives a diameter of 16 and a hole of 10;
            // unchosen, 1.5 wide, a diameter of 20.5.
            const double width = _chosen ? 6 : 1.5;
            painter.setPen(QPen(_chosen ? palette.primary : palette.borderStrong, width));
            painter.drawEllipse(QRectF(_mark->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
            return true;
        }
        return TapSurface::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        paintStateLayer(painter, shape, palette.text);
        if (!_last)
            painter.fillRect(QRect(0, height() - 1, width(), 1), palette.border);
    }

private:
    QWidget *_mark;
    bool _last;
    bool _chosen = false;
};

// _chosenId is worked out from the member _formularios, because the parameter has been moved from
// by then. Members are initialised in the order they are declared, so _formularios has to be
// declared first.
ShareIntakeLinkSheet::ShareIntakeLinkSheet(QList<models::FormularioAdmision> formularios, ShareIntakeLinkAction first,
                                           Done done, QWidget *parent)
    : QWidget(parent), _formularios(std::move(formularios)), _done(std::move(done)),
      _chosenId(initialIntakeFormId(_formularios))
{
    setObjectName(QStringLiteral("share-intake-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 20);
    column->setSpacing(14);
    auto *handle = new QWidget;
    handle->setFixedSize(40, 4);
    handle->setAttribute(Qt::WA_StyledBackground, true);
    handle->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(AppPalette::current().borderStrong.name()));
    column->addWidget(handle, 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new TextLine(QStringLiteral("¿Qué formulario envías?"), AppTextStyles::title(), PaletteRole::text);
    title->setHeading(true);
    titles->addWidget(title);
    titles->addWidget(new TextLine(QStringLiteral("El paciente lo completa antes de pedir turno."), AppTextStyles::meta(),
                                   PaletteRole::textMuted));
    header->addLayout(titles, 1);
    DesktopIconButton::Params close;
    close.icon = AppIcon(LucideIcons::x);
    close.tooltip = QStringLiteral("Cerrar");
    // Closing answers with no result, which the caller reads as a dismissal.
    close.onPressed = [this] {
        if (_done)
            _done(std::nullopt);
    };
    auto *closeButton = new DesktopIconButton(close);
    closeButton->setObjectName(QStringLiteral("share-intake-close"));
    header->addWidget(closeButton, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *list = new QVBoxLayout;
    list->setSpacing(0);
    for (int i = 0; i < _formularios.size(); ++i) {
        auto *row = new FormRow(_formularios[i], i == _formularios.size() - 1);
        const QString id = _formularios[i].id();
        // choose is a coroutine that may wait for a dialog, while the action is a plain function,
        // so it is spawned and not awaited.
        row->setAction([this, id] { core::spawn(choose(id), "ShareIntakeLinkSheet.choose"); });
        _rows.append(row);
        list->addWidget(row);
    }
    column->addLayout(list);

    auto *linkBox = new QWidget;
    linkBox->setObjectName(QStringLiteral("share-intake-link-box"));
    linkBox->setAttribute(Qt::WA_StyledBackground, true);
    linkBox->setStyleSheet(QStringLiteral("#share-intake-link-box{background:%1;border-radius:10px;}")
                               .arg(AppPalette::current().surfaceMuted.name()));
    auto *linkRow = new QHBoxLayout(linkBox);
    linkRow->setContentsMargins(12, 10, 12, 10);
    linkRow->setSpacing(8);
    linkRow->addWidget(new IconGlyph(AppIcon(LucideIcons::link), 16, ThemeColor(PaletteRole::textMuted)));
    _link = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::text);
    _link->setObjectName(QStringLiteral("share-intake-link"));
    _link->setMaxLines(1);
    _link->setElide(true);
    linkRow->addWidget(_link, 1);
    column->addWidget(linkBox);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    AppButton::Params copy;
    copy.label = QStringLiteral("Copiar");
    copy.icon = AppIcon(LucideIcons::copy);
    copy.fullWidth = true;
    // `first` only decides which of the two buttons stands out; with whatsapp or email both stay
    // secondary.
    copy.variant = first == ShareIntakeLinkAction::copy ? AppButtonVariant::primary : AppButtonVariant::secondary;
    _copy = new AppButton(copy);
    _copy->setObjectName(QStringLiteral("share-intake-copy"));
    AppButton::Params share;
    share.label = QStringLiteral("Compartir");
    share.icon = AppIcon(LucideIcons::share2);
    share.fullWidth = true;
    share.variant = first == ShareIntakeLinkAction::share ? AppButtonVariant::primary : AppButtonVariant::secondary;
    _share = new AppButton(share);
    _share->setObjectName(QStringLiteral("share-intake-share"));
    buttons->addWidget(_copy, 1);
    buttons->addWidget(_share, 1);
    column->addLayout(buttons);
    refresh();
}

QString ShareIntakeLinkSheet::link() const
{
    // Without a chosen form this is the bare base address, which is shown, while refresh leaves
    // the buttons without a callback.
    return _chosenId ? AppConfig::intakeFormUrl(*_chosenId) : AppConfig::intakeBaseUrlNormalized();
}

// Takes the id by value, since a coroutine can outlive the caller's string. Until a needed
// confirmation is given _chosenId keeps the old form, so a refusal leaves nothing to undo.
core::Task<> ShareIntakeLinkSheet::choose(QString id)
{
    if (_chosenId == id)
        co_return;
    const auto found = std::find_if(_formularios.begin(), _formularios.end(),
                                    [&](const models::FormularioAdmision &f) { return f.id() == id; });
    if (found == _formularios.end())
        co_return;
    if (found->esInfantojuvenil()) {
        // The sheet can be destroyed while the confirmation is open. The QPointer then turns null,
        // and no member may be touched before it is checked.
        QPointer<ShareIntakeLinkSheet> self(this);
        // A copy in the coroutine's frame, so the form stays valid across the wait even if the
        // sheet and its list go.
        const models::FormularioAdmision form = *found;
        const bool ok = co_await showKidFormConfirmationDialog(this, form);
        if (!ok || !self)
            co_return;
    }
    _chosenId = id;
    refresh();
}

// Brings what depends on _chosenId up to date, so each change to it has to be followed by this
// call.
void ShareIntakeLinkSheet::refresh()
{
    for (int i = 0; i < _rows.size(); ++i)
        _rows[i]->setChosen(_chosenId == _formularios[i].id());
    _link->setText(link());
    const bool enabled = _chosenId.has_value();
    // link() is called on the press, not here, so the result carries the form chosen at that
    // moment. Without a chosen form the button gets an empty function.
    _copy->setOnPressed(enabled ? std::function<void()>([this] {
        if (_done)
            _done(ShareIntakeLinkResult{ShareIntakeLinkAction::copy, link()});
    })
                                : std::function<void()>());
    _share->setOnPressed(enabled ? std::function<void()>([this] {
        if (_done)
            _done(ShareIntakeLinkResult{ShareIntakeLinkAction::share, link()});
    })
                                 : std::function<void()>());
}

void ShareIntakeLinkSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box(rect());
    // The shape runs 24 past the bottom edge. Its lower corners, with a radius of 20, fall outside
    // the widget and are cut off, so only the top looks rounded.
    shape.addRoundedRect(box.adjusted(0, 0, 0, 24), 20, 20);
    painter.fillPath(shape, AppPalette::current().surface);
}

// ---- Entry points

namespace {

// Packs a result as a list of two, action number and link, to travel as a QVariant; no result
// becomes an invalid one. fromVariant reads the same layout, and the desktop dialog's callback
// writes it by hand, so the three must change together.
QVariant toVariant(const std::optional<ShareIntakeLinkResult> &result)
{
    if (!result)
        return {};
    return QVariantList{int(result->action), result->url};
}

std::optional<ShareIntakeLinkResult> fromVariant(const QVariant &value)
{
    const QVariantList list = value.toList();
    if (list.size() != 2)
        return std::nullopt;
    const int action = list[0].toInt();
    // email is taken as the highest action, so -1 or a number above it is refused before the cast.
    // A new action after it would need this bound raised.
    if (action < 0 || action > int(ShareIntakeLinkAction::email))
        return std::nullopt;
    return ShareIntakeLinkResult{ShareIntakeLinkAction(action), list[1].toString()};
}

} // namespace

// Shows the choice in one of two ways and gives back the same kind of result from both. With a
// sidebar around the context it opens a dialog, which is not given `first`; otherwise, or with a
// null context, it opens the bottom sheet.
core::Task<std::optional<ShareIntakeLinkResult>>
showShareIntakeLinkSheet(QWidget *context, QList<models::FormularioAdmision> formularios, ShareIntakeLinkAction first)
{
    std::optional<ShareIntakeLinkResult> result;
    if (context && DesktopShellScope::hasSidebarOf(context)) {
        auto *dialog = new ShareIntakeLinkDialog(formularios, [](ShareIntakeLinkResult chosen) {
            core::locator().get<DesktopDialogService>().pop(QVariantList{int(chosen.action), chosen.url});
        });
        dialog->setContext(context);
        const std::optional<QVariant> answer = co_await core::locator().get<DesktopDialogService>().showDialog(dialog);
        if (answer)
            result = fromVariant(*answer);
        co_return result;
    }
    core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
    QHash<int, core::SheetBuilder> builders;
    // The builder holds its own copies of the forms and of `first`, so it does not lean on this
    // call's variables.
    builders.insert(kShareSheetType, [formularios, first](const core::SheetRequest &, core::SheetCompleter done) {
        return new ShareIntakeLinkSheet(formularios, first, [done](std::optional<ShareIntakeLinkResult> chosen) {
            done(core::SheetResponse{chosen.has_value(), toVariant(chosen)});
        });
    });
    sheets.registerCustomSheetBuilders(builders);
    core::SheetRequest request;
    const std::optional<core::SheetResponse> response = co_await sheets.showCustomSheet(kShareSheetType, request);
    if (response && response->confirmed)
        result = fromVariant(response->data);
    co_return result;
}

namespace {

// Copies the link alone, not the message around it, and then reports it; onCopied may be empty.
void copiar(const QString &link, const std::function<void(const QString &)> &onCopied)
{
    core::locator().get<Clipboard>().setText(link);
    if (onCopied)
        onCopied(QStringLiteral("Link copiado"));
}

// An exception counts as a failure to open, so the caller has one false to react to and can copy
// the link.
bool abrir(const QUrl &url)
{
    try {
        return core::locator().get<platform::UrlLauncher>().openExternal(url);
    } catch (...) {
        return false;
    }
}

} // namespace

// The result and the callback are taken by value, because the coroutine still uses them after it
// has waited for the share service.
core::Task<> sendIntakeLink(ShareIntakeLinkResult result, std::function<void(const QString &)> onCopied)
{
    switch (result.action) {
    case ShareIntakeLinkAction::copy:
        copiar(result.url, onCopied);
        co_return;
    case ShareIntakeLinkAction::share: {
        // Stays false when no share service is registered, when shareText throws and when it
        // reports failure, so the three cases meet in one fallback after the block.
        bool shared = false;
        if (core::locator().isRegistered<ShareService>()) {
            try {
                const QString text = intakeAdmissionShareText(result.url);
                const QString subject = QStringLiteral("Formulario de admisión");
                shared = co_await core::locator().get<ShareService>().shareText(text, subject);
            } catch (...) {
                shared = false;
            }
        }
        // Desktop systems have no share sheet: the link is copied instead.
        if (!shared)
            copiar(result.url, onCopied);
        co_return;
    }
    case ShareIntakeLinkAction::whatsapp:
        // The opened address carries the whole message, while the fallback copies just the link.
        if (!abrir(intakeWhatsAppUri(result.url)))
            copiar(result.url, onCopied);
        co_return;
    case ShareIntakeLinkAction::email:
        if (!abrir(intakeEmailUri(result.url)))
            copiar(result.url, onCopied);
        co_return;
    }
}

core::Task<> shareOrCopyIntakeLink(QWidget *context, QList<models::FormularioAdmision> formularios,
                                   ShareIntakeLinkAction first, std::function<void(const QString &)> onCopied)
{
    if (formularios.isEmpty())
        co_return;
    const std::optional<ShareIntakeLinkResult> result = co_await showShareIntakeLinkSheet(context, formularios, first);
    // Dismissed: nothing is copied or opened, and onCopied is not called.
    if (!result)
        co_return;
    co_await sendIntakeLink(*result, onCopied);
}

#include "moc_share_intake_link.cpp"
