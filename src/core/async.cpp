#include "core/async.h"
#include "core/http_failure.h"
#include "core/owner_gone.h"

#include <QDebug>
#include <QLoggingCategory>

namespace core {

namespace {
UnhandledErrorSink &sink()
{
    static UnhandledErrorSink instance;
    return instance;
}

QCoro::Task<> guarded(Task<> task, QString where)
{
    try {
        co_await std::move(task);
    } catch (const OwnerGone &) {
        // The service or model that ran it closed meanwhile; nothing was lost.
    } catch (...) {
        // A request nobody waits for any more (its account signed out) failed nobody.
        if (isCancelledFailure(std::current_exception()))
            co_return;
        const QString error = errorText(std::current_exception());
        qWarning().noquote() << where + QStringLiteral(" failed: ") + error;
        if (sink())
            sink()(where, error);
    }
}
} // namespace

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &text) {
        return text;
    } catch (...) {
        return QStringLiteral("error desconocido");
    }
}

void setUnhandledErrorSink(UnhandledErrorSink newSink)
{
    sink() = std::move(newSink);
}

void spawn(Task<> task, const char *where)
{
    guarded(std::move(task), QString::fromUtf8(where));
}

} // namespace core
