#include "core/dialog_service.h"

#include "core/completion.h"
#include "core/overlay_host.h"
#include "core/overlay_once.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace core {

namespace {
constexpr int kBasicDialogWidth = 420;
constexpr int kButtonRadius = 8;
// The kit's focus ring: 2 px wide, 2 px outside the button's box.
constexpr double kRingGap = 2;
constexpr double kRingWidth = 2;
// The style sheet's margin around the box, where the ring is drawn.
constexpr int kRingRoom = 4;

// A dialog button that draws the kit's focus ring instead of the platform's
// thin dotted rectangle, in the dialog's text colour, while the keyboard is
// in use in the window.
class RingButton final : public QPushButton
{
public:
    RingButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
    {
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = parentWidget() ? parentWidget()->palette().color(QPalette::Text) : QColor(Qt::black);
        painter.setPen(QPen(color, kRingWidth));
        painter.setBrush(Qt::NoBrush);
        const double out = kRingGap + kRingWidth / 2;
        const QRectF box = QRectF(rect()).adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom);
        painter.drawRoundedRect(box.adjusted(-out, -out, out, out), kButtonRadius + out, kButtonRadius + out);
    }
};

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
            "#dialog-description { font-size: 14px; color: palette(text); }"
            "#dialog-main { background: palette(highlight); color: palette(highlighted-text); border: none;"
            " border-radius: 8px; padding: 8px 16px; margin: 4px; font-weight: 600; outline: none; }"
            "#dialog-secondary { background: transparent; color: palette(text); border: none; border-radius: 8px;"
            " padding: 8px 16px; margin: 4px; outline: none; }"));

        auto *layout = new QVBoxLayout(this);
        // The buttons' margins hold their focus rings: the texts keep 24 px.
        layout->setContentsMargins(24, 24, 24 - kRingRoom, 20 - kRingRoom);
        layout->setSpacing(12);

        // Titles and descriptions carry names people typed and the server's
        // error texts: shown as they are, never read as markup.
        auto *title = new QLabel(request.title, this);
        title->setObjectName(QStringLiteral("dialog-title"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setContentsMargins(0, 0, kRingRoom, 0);
        title->setVisible(!request.title.isEmpty());
        layout->addWidget(title);

        auto *description = new QLabel(request.description, this);
        description->setObjectName(QStringLiteral("dialog-description"));
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        description->setContentsMargins(0, 0, kRingRoom, 0);
        description->setTextInteractionFlags(Qt::TextSelectableByMouse);
        description->setVisible(!request.description.isEmpty());
        layout->addWidget(description);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(0);
        buttons->addStretch();
        // Esc answers as the cancel button does, or, with a single button, as that one.
        const QByteArray escape = OverlayHost::escapePropertyName().toLatin1();
        if (!request.secondaryButtonTitle.isEmpty()) {
            auto *secondary = new RingButton(request.secondaryButtonTitle, this);
            secondary->setObjectName(QStringLiteral("dialog-secondary"));
            secondary->setProperty(escape.constData(), true);
            connect(secondary, &QPushButton::clicked, this,
                    [completer, data = request.data] { completer(DialogResponse{false, data}); });
            buttons->addWidget(secondary);
        }
        const QString mainTitle = request.mainButtonTitle.isEmpty() ? QStringLiteral("Aceptar") : request.mainButtonTitle;
        auto *main = new RingButton(mainTitle, this);
        main->setObjectName(QStringLiteral("dialog-main"));
        if (request.secondaryButtonTitle.isEmpty())
            main->setProperty(escape.constData(), true);
        main->setDefault(true);
        // A destructive main action ("Descartar", "Detener") is drawn in the danger colour.
        if (request.customData.value(QStringLiteral("mainButtonDanger")).toBool())
            main->setStyleSheet(QStringLiteral("#dialog-main { background: #A3261C; color: #FFFFFF; }"));
        connect(main, &QPushButton::clicked, this,
                [completer, data = request.data] { completer(DialogResponse{true, data}); });
        buttons->addWidget(main);
        layout->addSpacing(8 - kRingRoom);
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
    options.placement = OverlayPlacement::Center;
    options.dismissible = dismissible;
    const Completion<std::optional<QVariant>> closed = once.open(content, options);
    co_return toResponse(co_await closed.result());
}

} // namespace core
