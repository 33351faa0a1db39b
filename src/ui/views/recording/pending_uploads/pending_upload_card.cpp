/*
 * Builds a card widget once and then refills it from a PendingUploadCardVm, so that later changes
 * reuse the same child widgets. The constructor lays out empty children and ends in apply, which
 * setCard also calls after replacing the stored model. Texts, tone colours and the visibility of
 * the bar, hint and buttons all come from that model. Button presses travel the other way: they
 * pass the upload held in the stored model to the callbacks given at construction.
 */
#include "ui/views/recording/pending_uploads/pending_upload_card.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/recording/upload_progress_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Gives the bar the colour that goes with the status chip's tone. Tones not named here, such as
// neutral for a queued session, fall back to the muted text colour.
ThemeColor barColourFor(StatusChipTone tone)
{
    switch (tone) {
    case StatusChipTone::primary: return PaletteRole::primary;
    case StatusChipTone::ai: return PaletteRole::ai;
    case StatusChipTone::warn: return PaletteRole::warning;
    default: return PaletteRole::textMuted;
    }
}

} // namespace

// The hint under the bar: a rounded box with a small icon; warm for the
// warning tone, quiet otherwise.
class PendingUploadCard::Hint final : public QWidget
{
public:
    // The 34 pixel left margin leaves room for the icon that paintEvent draws: it starts at 12 and
    // is 14 wide, so it ends at 26 and leaves a gap of 8 before the text. Change the two together.
    explicit Hint(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(34, 10, 12, 10);
        _text = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
        _text->setObjectName(QStringLiteral("pending-upload-hint-text"));
        row->addWidget(_text, 1);
    }
    // The text line repaints its own content, but the box and icon are painted by this widget from
    // _warn, hence the explicit update.
    void set(const QString &text, bool warn)
    {
        _warn = warn;
        _text->setText(text);
        _text->setColor(warn ? PaletteRole::text : PaletteRole::textMuted);
        update();
    }
    QString text() const { return _text->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(box, _warn ? palette.warningSoft : palette.background);
        const AppIcon icon(_warn ? LucideIcons::alertTriangle : LucideIcons::info);
        // Centres the icon vertically whatever number of lines the text takes; a box 40 high puts
        // its top at 13.
        icon.paint(painter, QRectF(12, (height() - 14) / 2.0, 14, 14), 14, _warn ? palette.warning : palette.textMuted);
    }

private:
    TextLine *_text;
    bool _warn = false;
};

PendingUploadCard::PendingUploadCard(PendingUploadCardVm card,
                                     std::function<void(models::PendingSessionUpload)> onRetry,
                                     std::function<void(models::PendingSessionUpload)> onDiscard, QWidget *parent)
    : QWidget(parent), _card(std::move(card)), _onRetry(std::move(onRetry)), _onDiscard(std::move(onDiscard))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    _avatar = new AppAvatar({QString(), QString(), 44, AppAvatarTone::primary}, content);
    _avatar->setObjectName(QStringLiteral("pending-upload-avatar"));
    top->addWidget(_avatar, 0, Qt::AlignVCenter);
    auto *who = new QVBoxLayout;
    who->setContentsMargins(0, 0, 0, 0);
    who->setSpacing(2);
    _name = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text, content);
    _name->setObjectName(QStringLiteral("pending-upload-name"));
    _name->setMaxLines(1);
    _name->setElide(true);
    who->addWidget(_name);
    _when = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, content);
    _when->setObjectName(QStringLiteral("pending-upload-when"));
    _when->setMaxLines(1);
    _when->setElide(true);
    who->addWidget(_when);
    top->addLayout(who, 1);
    _status = new StatusChip({}, content);
    _status->setObjectName(QStringLiteral("pending-upload-status"));
    top->addWidget(_status, 0, Qt::AlignVCenter);
    column->addLayout(top);

    _progress = new UploadProgressBar({}, content);
    _progress->setObjectName(QStringLiteral("pending-upload-progress"));
    column->addWidget(_progress);

    _hint = new Hint(content);
    _hint->setObjectName(QStringLiteral("pending-upload-hint"));
    column->addWidget(_hint);

    // The card's actions: a secondary button 40 high, at the left, that hands
    // the card's session to `action`.
    auto actionButton = [&](const QString &label, char16_t icon, const char *name,
                            std::function<void(models::PendingSessionUpload)> *action) {
        AppButton::Params params;
        params.label = label;
        params.icon = AppIcon(icon);
        params.variant = AppButtonVariant::secondary;
        params.size = AppButtonSize::regular;
        params.height = 40;
        // Reads _card when pressed rather than when built, so after setCard the callback gets the
        // current upload. The pointer refers to a member of this card, which lets it outlive the
        // constructor, and an empty callback makes the press do nothing.
        params.onPressed = [this, action] {
            if (*action)
                (*action)(_card.upload);
        };
        auto *button = new AppButton(params, content);
        button->setObjectName(QString::fromLatin1(name));
        column->addWidget(button, 0, Qt::AlignLeft);
        return button;
    };
    _retry = actionButton(QStringLiteral("Reintentar"), LucideIcons::rotateCw, "pending-upload-retry", &_onRetry);
    _discard = actionButton(QStringLiteral("Descartar"), LucideIcons::trash2, "pending-upload-discard", &_onDiscard);

    AppCard::Params frame;
    frame.child = content;
    _frame = new AppCard(frame, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    // Runs last because it writes to the children and the frame created above.
    apply();
}

void PendingUploadCard::setCard(PendingUploadCardVm card)
{
    _card = std::move(card);
    apply();
}

// Copies the whole of _card into the widgets. Every optional part is set or hidden on each call,
// so nothing from the previous model stays visible when a card changes state.
void PendingUploadCard::apply()
{
    const bool warn = _card.tone == StatusChipTone::warn;
    // Starts from the frame's present parameters so that its child, the content widget, is kept
    // while the border changes.
    AppCard::Params frame = _frame->params();
    frame.borderColor = warn ? std::optional<ThemeColor>(ThemeColor(PaletteRole::warning, 0.5)) : std::nullopt;
    _frame->setParams(frame);

    _avatar->setParams({_card.initials, QString(), 44, AppAvatarTone::primary});
    _name->setText(_card.upload.pacienteNombre);
    // A card without a duration shows the start alone, with no trailing separator.
    _when->setText(_card.duration ? _card.when + QStringLiteral(" · ") + *_card.duration : _card.when);
    _status->setParams({_card.statusLabel, _card.icon, _card.tone});
    _progress->setParams({_card.progress, barColourFor(_card.tone), _card.progressLabel});
    _progress->setVisible(_card.showProgress);
    _hint->setVisible(_card.hint.has_value());
    // Without a hint the old text stays in the hidden box; it is replaced before the box is needed
    // again.
    if (_card.hint)
        _hint->set(*_card.hint, warn);
    _retry->setVisible(_card.canRetry);
    _discard->setVisible(_card.canDiscard);
    // The button is rebuilt only when its words change. The icon follows from the label itself:
    // "Descartar" gets the bin and other wording, such as "Entendido", gets the check mark, so
    // renaming the default label means changing this comparison too.
    if (_discard->params().label != _card.discardLabel) {
        AppButton::Params discard = _discard->params();
        discard.label = _card.discardLabel;
        discard.icon = AppIcon(_card.discardLabel == QStringLiteral("Descartar") ? LucideIcons::trash2
                                                                                  : LucideIcons::check);
        _discard->setParams(discard);
    }
}
