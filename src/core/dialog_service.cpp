#include "core/dialog_service.h"

#include "core/completion.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/overlay_once.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace core {

namespace {
constexpr int kBasicDialogWidth = 420;
// The theme draws push buttons in the look their `kitLook` property names
// and the kit's focus ring around the focused one.
constexpr const char *kLook = "kitLook";

QPushButton *dialogButton(const QString &text, const QString &name, const char *look, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setProperty(kLook, QString::fromLatin1(look));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The plain dialog behind showDialog: a title, a description and one or two
// buttons. Colours come from the application palette so it follows dark mode.
class BasicDialog final : public QFrame
{
public:
    BasicDialog(const DialogRequest &request, DialogCompleter completer)
    {
        setObjectName(QStringLiteral("dialog-basic-content"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral(
            "#dialog-basic-content { background: palette(base); border-radius: 12px; }"
            "#dialog-title { font-size: 18px; font-weight: 700; color: palette(text); }"
            "#dialog-description { font-size: 14px; color: palette(text); }"));

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 20);
        layout->setSpacing(12);

        // Titles and descriptions carry names people typed and the server's
        // error texts: shown as they are, never read as markup.
        auto *title = new QLabel(request.title, this);
        title->setObjectName(QStringLiteral("dialog-title"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setVisible(!request.title.isEmpty());
        layout->addWidget(title);

        auto *description = new QLabel(request.description, this);
        description->setObjectName(QStringLiteral("dialog-description"));
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        description->setTextInteractionFlags(Qt::TextSelectableByMouse);
        description->setVisible(!request.description.isEmpty());
        layout->addWidget(description);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch();
        // Esc answers as the cancel button does, or, with a single button, as that one.
        const QByteArray escape = OverlayHost::escapePropertyName().toLatin1();
        QPushButton *secondary = nullptr;
        if (!request.secondaryButtonTitle.isEmpty()) {
            secondary = dialogButton(request.secondaryButtonTitle, QStringLiteral("dialog-secondary"), "quiet", this);
            secondary->setProperty(escape.constData(), true);
            connect(secondary, &QPushButton::clicked, this,
                    [completer, data = request.data] { completer(DialogResponse{false, data}); });
            buttons->addWidget(secondary);
        }
        const QString mainTitle = request.mainButtonTitle.isEmpty() ? QStringLiteral("Aceptar") : request.mainButtonTitle;
        // The kit's filled main button, in both themes.
        auto *main = dialogButton(mainTitle, QStringLiteral("dialog-main"), "primary", this);
        if (request.secondaryButtonTitle.isEmpty())
            main->setProperty(escape.constData(), true);
        // A destructive main action ("Descartar", "Detener") is drawn in the danger colour.
        const bool danger = request.customData.value(QStringLiteral("mainButtonDanger")).toBool();
        if (danger)
            main->setStyleSheet(QStringLiteral("#dialog-main { background: #A3261C; color: #FFFFFF; }"));
        connect(main, &QPushButton::clicked, this,
                [completer, data = request.data] { completer(DialogResponse{true, data}); });
        buttons->addWidget(main);
        // It opens on the answer that leaves things as they are, so Enter
        // pressed out of habit ends or throws away nothing: beside a
        // destructive main action, the secondary one (even when asked to open
        // on the main one); where the secondary answer stops something, the
        // main one.
        const QByteArray opensOn = OverlayHost::opensOnPropertyName().toLatin1();
        if (danger && secondary)
            secondary->setProperty(opensOn.constData(), true);
        else if (request.customData.value(QStringLiteral("mainButtonFocused")).toBool())
            main->setProperty(opensOn.constData(), true);
        layout->addSpacing(8);
        layout->addLayout(buttons);
    }

    QSize sizeHint() const override
    {
        return QSize(kBasicDialogWidth, heightForWidth(kBasicDialogWidth));
    }
};

std::optional<DialogResponse> toResponse(const std::optional<QVariant> &value)
{
    if (!value || !value->canConvert<DialogResponse>())
        return std::nullopt;
    return value->value<DialogResponse>();
}
} // namespace

DialogService::DialogService(OverlayHost *host) : _host(host)
{
}

void DialogService::attach(OverlayHost *host)
{
    _host = host;
}

void DialogService::registerCustomDialogBuilders(QHash<int, DialogBuilder> builders)
{
    for (auto it = builders.begin(); it != builders.end(); ++it)
        _builders.insert(it.key(), it.value());
}

bool DialogService::hasBuilder(int type) const
{
    return _builders.contains(type);
}

Task<std::optional<DialogResponse>> DialogService::showCustomDialog(int type, DialogRequest request)
{
    const DialogBuilder builder = _builders.value(type);
    if (!builder)
        throw std::invalid_argument(("No dialog is registered for type " + std::to_string(type)));
    co_return co_await present(QString::number(type), request.barrierDismissible, builder, request);
}

Task<std::optional<DialogResponse>> DialogService::showDialog(DialogRequest request)
{
    const DialogBuilder builder = [](const DialogRequest &dialogRequest, DialogCompleter completer) -> QWidget * {
        return new BasicDialog(dialogRequest, std::move(completer));
    };
    co_return co_await present(QStringLiteral("basic"), request.barrierDismissible, builder, request);
}

Task<std::optional<DialogResponse>> DialogService::present(QString name, bool dismissible, DialogBuilder builder,
                                                           DialogRequest request)
{
    // A covered page never speaks over the page on top (another patient's
    // record): its question waits for it.
    // A question about something that can end while it is open (a
    // recording) names it as customData "endsWith" (a QPointer<QObject>):
    // once that object is destroyed the dialog closes, or is never shown,
    // answered as dismissed.
    const QPointer<QObject> endsWith = request.customData.value(QStringLiteral("endsWith")).value<QPointer<QObject>>();
    const bool aboutSomething = !endsWith.isNull();
    const QPointer<NavigationService> navigation = _host ? _host->navigation() : nullptr;
    if (request.asker && navigation && !navigation->isShown(request.asker)) {
        const QPointer<const QObject> asker = request.asker;
        const bool shown = co_await navigation->untilShown(asker);
        if (!shown)
            co_return std::nullopt;
    }
    if (aboutSomething && !endsWith)
        co_return std::nullopt;
    if (!_host) {
        qWarning().noquote() << "DialogService: no window to show dialog" << name << "in";
        co_return std::nullopt;
    }
    const OverlayOnce once(_host.get());
    const DialogCompleter completer = [once](const DialogResponse &response) {
        once.answer(QVariant::fromValue(response));
    };
    QWidget *content = builder(request, completer);
    if (!content) {
        qWarning().noquote() << "DialogService: the builder of dialog" << name << "built nothing";
        co_return std::nullopt;
    }

    OverlayOptions options;
    options.routeName = QStringLiteral("dialog:") + name;
    options.frameName = QStringLiteral("dialog-") + name;
    options.placement = OverlayHost::preferredPlacement(content);
    options.dismissible = dismissible;
    // Answered as dismissed when what it is about ends first.
    if (aboutSomething)
        QObject::connect(endsWith.data(), &QObject::destroyed, content, [once] { once.answer(QVariant()); });
    const Completion<std::optional<QVariant>> closed = once.open(content, options);
    co_return toResponse(co_await closed.result());
}

} // namespace core
