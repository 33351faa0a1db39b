/*
 * Shows a failed page load as a message, an optional detail and a retry button, either as a widget
 * inside the page or through a bar over kept content. Both ways use the failure handed in, or else
 * the one the view model holds under its page load key, and share one helper for the second line.
 * The widget starts hidden, and each new message decides again which parts are visible. Pressing
 * retry only starts the reload; the screen has to pass the outcome back in.
 */
#include "ui/views/chat/chat/chat_refresh_failure.h"

#include "core/async.h"
#include "core/base_view_model.h"
#include "core/http_failure.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/widgets/common/text_line.h"

#include <QByteArray>
#include <QVBoxLayout>

ChatRefreshFailure::ChatRefreshFailure(core::BaseViewModel *viewModel, Params params, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(params.name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _message = new TextLine(QString(), AppTextStyles::body(), PaletteRole::danger, this);
    _message->setObjectName(params.name + QStringLiteral("-message"));
    _detail = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
    _detail->setObjectName(params.name + QStringLiteral("-detail"));
    if (params.standsAlone) {
        _message->setAlignment(Qt::AlignHCenter);
        _detail->setAlignment(Qt::AlignHCenter);
    }
    column->addWidget(_message);
    column->addWidget(_detail);
    column->addSpacing(params.standsAlone ? 10 : 4);

    // The button's callback holds a guarded pointer, which turns null once the view model is
    // destroyed, so a late press returns early.
    const QPointer<core::BaseViewModel> vm(viewModel);
    AppButton::Params retry;
    retry.label = QStringLiteral("Reintentar");
    retry.onPressed = [vm] {
        // A load under way is not started twice.
        if (!vm || vm->isDisposed() || vm->busy(vm->pageLoadKey()))
            return;
        const QByteArray where = QByteArray(vm->metaObject()->className()) + ".reload";
        core::spawn(vm->reload(), where.constData());
    };
    // The kit's retry, as every other page's failure has it.
    retry.icon = LucideIcons::refreshCw;
    retry.variant = AppButtonVariant::secondary;
    retry.size = AppButtonSize::small;
    _retry = new AppButton(retry, this);
    _retry->setObjectName(params.name + QStringLiteral("-retry"));
    column->addWidget(_retry, 0, params.standsAlone ? Qt::AlignHCenter : Qt::AlignLeft);
    setVisible(false);
}

QString ChatRefreshFailure::offlineDetail()
{
    return QStringLiteral("Revisá tu conexión: el chat se vuelve a cargar solo cuando vuelva.");
}

void ChatRefreshFailure::setMessage(const std::optional<QString> &message, std::exception_ptr failure,
                                    const QString &reason)
{
    if (!message) {
        // Not yet in its page: hiding is all it may do there.
        setVisible(false);
        return;
    }
    // The fallback is settled here because the retry check below sees only this local copy, not
    // what the helper looks up for itself.
    if (!failure && _viewModel)
        failure = _viewModel->exceptionFor(_viewModel->pageLoadKey());
    _message->setText(*message);
    const QString detail = detailFor(_viewModel, failure, reason);
    _detail->setText(detail);
    // A reason equal to the message is hidden, so the same sentence does not appear twice.
    _detail->setVisible(!detail.isEmpty() && detail != *message);
    // What the server says is gone cannot come back by loading it again.
    _retry->setVisible(!core::isGoneFailure(failure));
    // A widget without a parent is a window of its own, and showing it would open it separately on
    // the screen. It stays hidden until a message is set again inside a page.
    if (!isWindow())
        setVisible(true);
}

QString ChatRefreshFailure::detailFor(const core::BaseViewModel *viewModel, std::exception_ptr failure,
                                      const QString &reason)
{
    if (!failure && viewModel)
        failure = viewModel->exceptionFor(viewModel->pageLoadKey());
    // Being offline replaces the given reason. A reason of blanks trims to nothing, so a retry
    // note then stands alone without a leading space.
    QString detail = core::isOfflineFailure(failure) ? offlineDetail() : reason.trimmed();
    // Tried again and failed again: when, so the press does not look ignored.
    if (const QString again = viewModel ? viewModel->pageRetryNote() : QString(); !again.isEmpty())
        detail = detail.isEmpty() ? again : detail + QLatin1Char(' ') + again;
    return detail;
}

void ChatRefreshFailure::showOver(ReloadFailedBar *bar, QWidget *over, const core::BaseViewModel *viewModel,
                                  const std::optional<QString> &message, std::exception_ptr failure,
                                  const QString &reason)
{
    if (!message || !over) {
        bar->hideBar();
        return;
    }
    if (!failure && viewModel)
        failure = viewModel->exceptionFor(viewModel->pageLoadKey());
    QString detail = detailFor(viewModel, failure, reason);
    if (detail == *message)
        detail.clear();
    // What the server says is gone cannot come back by loading it again.
    bar->showOver(over, *message, detail, false, !core::isGoneFailure(failure));
}

QString ChatRefreshFailure::message() const
{
    // Only this widget's own hidden flag counts, so the text is still returned while just a parent
    // is out of sight.
    return isHidden() ? QString() : _message->text();
}

#include "moc_chat_refresh_failure.cpp"
