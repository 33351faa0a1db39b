#include "ui/widgets/common/load_failed_notice.h"

#include "core/async.h"
#include "core/base_view_model.h"
#include "core/http_failure.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QByteArray>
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
    : QWidget(parent), _viewModel(viewModel)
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

    const bool failed = _viewModel && _viewModel->pageLoadFailed();
    if (failed) {
        const std::exception_ptr error = _viewModel->exceptionFor(_viewModel->pageLoadKey());
        const QString reason = reasonHelps(error) ? _viewModel->pageLoadError().trimmed() : QString();
        _detail->setText(reason);
        _detail->setVisible(!reason.isEmpty());
        _retry->setVisible(!core::isGoneFailure(error));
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
