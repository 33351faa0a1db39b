/*
 * Shows a card with two store buttons and a close link, and answers the dialog service through the
 * completer. The constructor builds everything; the store buttons pass their press to the model,
 * and only the close link calls the completer. The widget paints its own rounded background and
 * works out its height from a fixed preferred width, because the text wraps.
 */
#include "ui/views/session/install_app/install_app_dialog.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/session/store_mark.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr double kRadius = 24;
} // namespace

// The request is not read: the texts are the same for every caller. A model passed in is taken
// over, and one is made when none is given, so the button handlers can use _model without a null
// check.
InstallAppDialog::InstallAppDialog(const core::DialogRequest &, core::DialogCompleter completer,
                                   std::unique_ptr<InstallAppDialogModel> model, QWidget *parent)
    : QWidget(parent), _model(model ? std::move(model) : std::make_unique<InstallAppDialogModel>()),
      _completer(std::move(completer))
{
    setObjectName(QStringLiteral("install-app-dialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 28, 24, 20);
    layout->setSpacing(12);

    auto *title = new TextLine(QStringLiteral("Usá la app móvil"), AppTextStyles::displayMd(), PaletteRole::text, this);
    title->setObjectName(QStringLiteral("install-app-title"));
    title->setHeading(true);
    layout->addWidget(title);
    auto *text = new TextLine(QStringLiteral("Las cuentas de profesionales solo pueden usarse en la aplicación móvil de "
                                             "Halvora. Descargala desde la tienda de tu dispositivo."),
                              AppTextStyles::body(), PaletteRole::textMuted, this);
    text->setObjectName(QStringLiteral("install-app-text"));
    layout->addWidget(text);
    layout->addSpacing(8);

    AppButton::Params appStore;
    appStore.label = QStringLiteral("Descargar en App Store");
    appStore.variant = AppButtonVariant::primary;
    appStore.fullWidth = true;
    auto *appleMark = new StoreMark(StoreMark::Kind::apple);
    // The mark sits on a primary button, so it takes the colour meant for content on that
    // background. The Google Play mark below keeps its own colouring.
    appleMark->setColor(AppPalette::current().onPrimary);
    appStore.leading = appleMark;
    // Only opens the store page. The completer is left alone, so the user can still choose the
    // other store or close the dialog afterwards.
    appStore.onPressed = [this] { _model->openAppStore(); };
    auto *appStoreButton = new AppButton(appStore, this);
    appStoreButton->setObjectName(QStringLiteral("install-app-app-store"));
    layout->addWidget(appStoreButton);

    AppButton::Params googlePlay;
    googlePlay.label = QStringLiteral("Disponible en Google Play");
    googlePlay.variant = AppButtonVariant::secondary;
    googlePlay.fullWidth = true;
    googlePlay.leading = new StoreMark(StoreMark::Kind::googlePlay);
    googlePlay.onPressed = [this] { _model->openGooglePlay(); };
    auto *googlePlayButton = new AppButton(googlePlay, this);
    googlePlayButton->setObjectName(QStringLiteral("install-app-google-play"));
    layout->addWidget(googlePlayButton);

    auto *close = new TextLink({QStringLiteral("Cerrar"), AppTextStyles::body(), PaletteRole::textMuted,
                                [this] {
                                    // An empty completer is allowed and makes the link do nothing.
                                    // The answer is unconfirmed and carries no data.
                                    if (_completer)
                                        _completer(core::DialogResponse{false, {}});
                                },
                                false},
                               this);
    close->setObjectName(QStringLiteral("install-app-close"));
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

InstallAppDialog::~InstallAppDialog() = default;

QSize InstallAppDialog::sizeHint() const
{
    // Wrapped text grows taller as it gets narrower, so the height is asked for at the preferred
    // width: of 420 pixels, the side margins of 24 leave 372 for the text. The layout's plain hint
    // serves only when none of its items depends on width.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(kPreferredWidth)
                                                     : layout()->sizeHint().height();
    return QSize(kPreferredWidth, height);
}

void InstallAppDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Only the rounded shape is filled; the corners outside the 24 pixel radius are left
    // unpainted, and antialiasing smooths the edge between them.
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, AppPalette::current().surface);
}
