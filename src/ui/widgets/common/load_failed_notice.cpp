#include "ui/widgets/common/load_failed_notice.h"

#include "core/async.h"
#include "core/base_view_model.h"
#include "core/http_failure.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/widgets/common/text_line.h"

#include <QByteArray>
#include <QEvent>
#include <QVBoxLayout>

namespace {

// The reason is worth showing when it is the connection's or the server's
// own words; a reply that could not be read says nothing a therapist can use.
bool reasonHelps(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

LoadFailedNotice::LoadFailedNotice(core::BaseViewModel *viewModel, Params params, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _params(params)
{
    setObjectName(params.name);
    // A column, so the notice fits a list's narrow card as well as a page.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *message = new TextLine(params.message, params.desktop ? AppDesktopText::body() : AppTextStyles::body(),
                                 PaletteRole::danger);
    message->setObjectName(params.name + QStringLiteral("-message"));
    column->addWidget(message);
    _detail = new TextLine(QString(), params.desktop ? AppDesktopText::meta() : AppTextStyles::meta(),
                           PaletteRole::textMuted);
    _detail->setObjectName(params.name + QStringLiteral("-detail"));
    column->addWidget(_detail);
    column->addSpacing(8);

    QPointer<core::BaseViewModel> vm(viewModel);
    _retry = new AppButton({.label = QStringLiteral("Reintentar"),
                            .onPressed =
                                [vm] {
                                    if (!vm || vm->isDisposed())
                                        return;
                                    const QByteArray where = QByteArray(vm->metaObject()->className()) + ".reload";
                                    core::spawn(vm->reload(), where.constData());
                                },
                            .icon = LucideIcons::refreshCw,
                            .variant = AppButtonVariant::secondary,
                            .size = AppButtonSize::small});
    _retry->setObjectName(params.name + QStringLiteral("-retry"));
    column->addWidget(_retry, 0, Qt::AlignLeft);

    if (viewModel)
        connect(viewModel, &core::BaseViewModel::changed, this, &LoadFailedNotice::sync);
    sync();
}

LoadFailedNotice::~LoadFailedNotice()
{
    // The bar lives over the page's area, not inside the notice.
    delete _bar.data();
}

ReloadFailedBar *LoadFailedNotice::reloadBar() const
{
    return _bar;
}

bool LoadFailedNotice::event(QEvent *event)
{
    // Placed in its page (or moved to another part of it): the bar of a
    // failed reload needs to know the page around it.
    if (event->type() == QEvent::ParentChange && !_syncQueued) {
        _syncQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                _syncQueued = false;
                sync();
            },
            Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void LoadFailedNotice::withhold(QWidget *fact, Withhold when)
{
    if (!fact)
        return;
    if (when == Withhold::untilReceived) {
        QSizePolicy policy = fact->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        fact->setSizePolicy(policy);
    }
    _facts.append({fact, when});
    sync();
}

void LoadFailedNotice::sync()
{
    _facts.removeIf([](const Fact &fact) { return fact.widget.isNull(); });
    for (const Fact &fact : std::as_const(_facts)) {
        // What a failure leaves standing alone is unknown either way; a fact
        // kept until received is unknown also while the first load runs.
        const bool unknown =
            _viewModel && (_viewModel->failureStandsAlone()
                           || (fact.when == Withhold::untilReceived && !_viewModel->pageContentKnown()));
        // Not yet in its page: showing it now would open it as a window of its own.
        if (unknown || !fact.widget->isWindow())
            fact.widget->setVisible(!unknown);
    }

    // A reload that failed over what the page shows, or the page loading
    // again after one: the bar over the page says so; the notice keeps out.
    const bool reloadFailed = _viewModel && _viewModel->reloadFailed();
    const bool retrying = _viewModel && _viewModel->busy(_viewModel->pageLoadKey()) && _viewModel->pageContentKnown()
                          && _viewModel->pageLoadFailuresInRow() > 0 && _bar && !_bar->isHidden();
    const bool failed = _viewModel && _viewModel->pageLoadFailed() && !reloadFailed;
    QString detail;
    std::exception_ptr error;
    if (failed || reloadFailed) {
        error = _viewModel->exceptionFor(_viewModel->pageLoadKey());
        const QString reason = reasonHelps(error) ? _viewModel->pageLoadError().trimmed() : QString();
        const QString again = _viewModel->pageRetryNote();
        detail = reason.isEmpty() ? again : again.isEmpty() ? reason : reason + QLatin1Char(' ') + again;
    }
    if (failed) {
        _detail->setText(detail);
        _detail->setVisible(!detail.isEmpty());
        _retry->setVisible(!core::isGoneFailure(error));
    }
    if ((reloadFailed || retrying) && parentWidget()) {
        if (!_bar)
            _bar = new ReloadFailedBar(_viewModel, _params.name + QStringLiteral("-reload"), _params.desktop);
        const QString message = _params.reloadMessage.isEmpty() ? core::BaseViewModel::reloadWording(_params.message)
                                                                : _params.reloadMessage;
        if (retrying)
            _bar->showOver(parentWidget(), message, QStringLiteral("Intentando de nuevo…"), true, true);
        else
            _bar->showOver(parentWidget(), message, detail, false, !core::isGoneFailure(error));
    } else if (_bar) {
        _bar->hideBar();
    }
    // Not yet in its page: showing it now would open it as a window of its own.
    if (isWindow()) {
        if (!failed)
            hide();
        return;
    }
    setVisible(failed);
}

#include "moc_load_failed_notice.cpp"
