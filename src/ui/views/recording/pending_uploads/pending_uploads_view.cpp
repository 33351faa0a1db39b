/*
 * Shows the pending sessions as a list of cards, or an empty state when there are none. The view
 * builds its fixed parts once, then redraws from the view model whenever that reports a change.
 * Card widgets are kept in a map by sesionId, so refresh updates, reorders, adds and removes them
 * instead of rebuilding the list. Retry and discard presses go from a card to the view model as
 * spawned tasks, and their effect comes back through the same change signal.
 */
#include "ui/views/recording/pending_uploads/pending_uploads_view.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/recording/pending_uploads/pending_upload_card.h"
#include "ui/views/recording/pending_uploads/pending_uploads_view_model.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace {

// The round badge of the empty state.
class EmptyBadge final : public QWidget
{
public:
    // The fixed size matters to paintEvent, which places a 32 pixel icon at 20, 20: (72 - 32) / 2
    // = 20 centres it in the circle.
    explicit EmptyBadge(QWidget *parent) : QWidget(parent) { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.primarySoft);
        painter.drawEllipse(QRectF(rect()));
        AppIcon(LucideIcons::circleCheckBig).paint(painter, QRectF(20, 20, 32, 32), 32, palette.primary);
    }
};

} // namespace

// A null viewModel makes the view create its own. Either way the view becomes the model's parent
// and so its owner; a caller must not delete it separately or share it with a view that lives
// longer.
PendingUploadsView::PendingUploadsView(PendingUploadsViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new PendingUploadsViewModel)
{
    setObjectName(QStringLiteral("pending-uploads-view"));
    _viewModel->setParent(this);
    bindReloadKey(this, _viewModel);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    auto *back = new CircleIconButton({AppIcon(LucideIcons::arrowLeft), QStringLiteral("Volver"),
                                       [this] { _viewModel->back(); }},
                                      header);
    back->setObjectName(QStringLiteral("nav-back"));
    headerRow->addWidget(back, 0, Qt::AlignTop);
    auto *title = new TextLine(QStringLiteral("Sesiones pendientes de procesar"), AppTextStyles::displayLg(),
                               PaletteRole::text, header);
    title->setObjectName(QStringLiteral("pending-uploads-title"));
    title->setHeading(true);
    headerRow->addWidget(title, 1, Qt::AlignVCenter);

    _empty = new QWidget;
    _empty->setObjectName(QStringLiteral("pending-uploads-empty"));
    auto *emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->setContentsMargins(0, 32, 0, 0);
    emptyColumn->setSpacing(12);
    emptyColumn->addWidget(new EmptyBadge(_empty), 0, Qt::AlignHCenter);
    auto *emptyTitle =
        new TextLine(QStringLiteral("Todo está procesado"), AppTextStyles::title(), PaletteRole::text, _empty);
    emptyTitle->setObjectName(QStringLiteral("pending-uploads-empty-title"));
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyTitle);
    auto *emptyText = new TextLine(
        QStringLiteral("Si una sesión queda con audio sin procesar, la vas a ver acá hasta que termine."),
        AppTextStyles::body(), PaletteRole::textMuted, _empty);
    emptyText->setObjectName(QStringLiteral("pending-uploads-empty-text"));
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyText);

    _summary = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _summary->setObjectName(QStringLiteral("pending-uploads-summary"));

    _list = new QWidget;
    _list->setObjectName(QStringLiteral("pending-uploads-list"));
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(12);

    AppScreen::Params params;
    params.children = {header, _empty, _summary, _list};
    params.onRefresh = [this] { return _viewModel->refresh(); };
    _screen = new AppScreen(params, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_screen);

    // The order matters: connecting first means that changes made during initialise are drawn, and
    // the direct refresh gives the widgets a consistent state before loading begins.
    connect(_viewModel, &core::BaseViewModel::changed, this, &PendingUploadsView::refresh);
    refresh();
    _viewModel->initialise();
}

PendingUploadsView::~PendingUploadsView()
{
    // As a child, the model is deleted after this body has run, so it is disposed here while it
    // still exists.
    _viewModel->dispose();
}

// Brings the widgets in line with the model's current cards. First it walks the cards in order,
// creating or updating widgets and putting them in place, then it removes the widgets whose
// session did not appear. The sesionId must be unique within the list: two cards with the same one
// would share a widget, which would show the later card.
void PendingUploadsView::refresh()
{
    const QList<PendingUploadCardVm> cards = _viewModel->cards();
    _empty->setVisible(cards.isEmpty());
    _summary->setVisible(!cards.isEmpty());
    _list->setVisible(!cards.isEmpty());
    _summary->setText(_viewModel->summaryLabel());

    // Cards are kept per session and updated in place; gone sessions leave.
    QSet<QString> shown;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const PendingUploadCardVm &card = cards[i];
        const QString sesionId = card.upload.sesionId;
        shown.insert(sesionId);
        // The lookup gives null for a session not seen before, since a missing key yields a
        // default value.
        PendingUploadCard *widget = _cards.value(sesionId);
        if (!widget) {
            widget = new PendingUploadCard(
                card,
                [this](models::PendingSessionUpload upload) {
                    core::spawn(_viewModel->retry(upload), "PendingUploadsViewModel.retry");
                },
                [this](models::PendingSessionUpload upload) {
                    core::spawn(_viewModel->discard(upload), "PendingUploadsViewModel.discard");
                },
                _list);
            widget->setObjectName(QStringLiteral("pending-upload-card"));
            widget->setProperty("sesionId", sesionId);
            _cards.insert(sesionId, widget);
        } else {
            widget->setCard(card);
        }
        // A new widget has index -1 and is therefore inserted; an existing one moves only if its
        // place changed. Going from A, B, C to B, C, the steps give B, A, C and then B, C, A,
        // which leaves the departed A at the end for the loop below. The min keeps the insert
        // position within the layout's count.
        if (_listLayout->indexOf(widget) != i) {
            _listLayout->removeWidget(widget);
            _listLayout->insertWidget(std::min(int(i), _listLayout->count()), widget);
        }
    }
    // The iterator advances by hand because erase already returns the next entry; a further step
    // after it would skip one.
    for (auto it = _cards.begin(); it != _cards.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        // Hiding and detaching take the card off the screen at once, while deleteLater leaves its
        // destruction to the event loop. That way a card whose own button press led here is not
        // destroyed while its handler is still running.
        PendingUploadCard *gone = it.value();
        _listLayout->removeWidget(gone);
        gone->hide();
        gone->setParent(nullptr);
        gone->deleteLater();
        it = _cards.erase(it);
    }
}
