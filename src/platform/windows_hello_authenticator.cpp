/*
 * Asks Windows Hello whether it can be used and shows its prompt, giving both answers in the
 * program's own enumerations. Both methods follow the same path: get the verifier's activation
 * factory, start an asynchronous operation, wait for it in finished, read the result and map its
 * number. A failed step ends the path early with a plain outcome, not an exception. The whole
 * implementation is compiled on Windows only.
 */
#include "platform/windows_hello_authenticator.h"

#ifdef Q_OS_WIN

#include "core/scheduler.h"
#include "core/service_locator.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

#include <UserConsentVerifierInterop.h>
#include <roapi.h>
#include <windows.foundation.h>
#include <windows.security.credentials.ui.h>
#include <wrl/client.h>
#include <wrl/wrappers/corewrappers.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcHello, "halvora.windowshello")

using Microsoft::WRL::ComPtr;
using Microsoft::WRL::Wrappers::HStringReference;
namespace Foundation = ABI::Windows::Foundation;
namespace CredentialsUi = ABI::Windows::Security::Credentials::UI;

// Values of the verifier's enumerations, as the platform documents them.
constexpr int kAvailable = 0;
// The values 1 to 3 mean the same in the availability and the verification enumeration, so both
// mapping functions share them. Zero has a name for each.
constexpr int kDeviceNotPresent = 1;
constexpr int kNotConfiguredForUser = 2;
constexpr int kDisabledByPolicy = 3;
constexpr int kVerified = 0;
constexpr int kRetriesExhausted = 5;
constexpr int kCanceled = 6;

core::Scheduler &scheduler()
{
    // A registered scheduler takes precedence over the default one, so the polling waits run on
    // the scheduler the program has put in the locator.
    if (core::locator().isRegistered<core::Scheduler>())
        return core::locator().get<core::Scheduler>();
    return core::defaultScheduler();
}

HWND applicationWindow()
{
    // No window has the focus while another program is in front; then the first visible top-level
    // window of plain window type is taken, which passes over dialogs and popups. With none, the
    // result is null.
    QWindow *window = QGuiApplication::focusWindow();
    if (!window) {
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow *candidate : windows) {
            if (candidate->isVisible() && candidate->type() == Qt::Window) {
                window = candidate;
                break;
            }
        }
    }
    return window ? reinterpret_cast<HWND>(window->winId()) : nullptr;
}

template<typename Result>
ComPtr<Foundation::IAsyncInfo> infoOf(const ComPtr<Foundation::IAsyncOperation<Result>> &operation)
{
    // The status is read through IAsyncInfo, a separate interface of the same operation object;
    // null tells the caller that it could not be obtained.
    ComPtr<Foundation::IAsyncInfo> info;
    if (FAILED(operation.As(&info)))
        return nullptr;
    return info;
}

// Waits for the operation on the scheduler; false when it failed or was cancelled.
template<typename Result>
core::Task<bool> finished(ComPtr<Foundation::IAsyncOperation<Result>> operation)
{
    const ComPtr<Foundation::IAsyncInfo> info = infoOf(operation);
    if (!info)
        co_return false;
    // The status is checked before the first sleep, so an operation already complete returns at
    // once. One that completes after 250 ms is noticed at the check around 300 ms. There is no
    // time limit: the loop goes on as long as the status is Started.
    for (;;) {
        Foundation::AsyncStatus status = Foundation::AsyncStatus::Started;
        if (FAILED(info->get_Status(&status)))
            co_return false;
        if (status == Foundation::AsyncStatus::Completed)
            co_return true;
        if (status != Foundation::AsyncStatus::Started)
            co_return false;
        co_await scheduler().sleep(WindowsHelloAuthenticator::kPollMs);
    }
}

DeviceAuthAvailability availabilityFrom(int value)
{
    // Only a missing enrolment is told apart, since the user can change that; a number without a
    // case, such as 4, counts as not available.
    switch (value) {
    case kAvailable:
        return DeviceAuthAvailability::available;
    case kNotConfiguredForUser:
        return DeviceAuthAvailability::notEnrolled;
    case kDeviceNotPresent:
    case kDisabledByPolicy:
    default:
        return DeviceAuthAvailability::notAvailable;
    }
}

DeviceAuthOutcome outcomeFrom(int value)
{
    // Differs from availabilityFrom for unknown numbers: 4 gives error here, as a prompt was
    // requested and brought no usable answer.
    switch (value) {
    case kVerified:
        return DeviceAuthOutcome::verified;
    case kCanceled:
        return DeviceAuthOutcome::cancelled;
    case kRetriesExhausted:
        return DeviceAuthOutcome::failed;
    case kNotConfiguredForUser:
        return DeviceAuthOutcome::notEnrolled;
    case kDeviceNotPresent:
    case kDisabledByPolicy:
        return DeviceAuthOutcome::notAvailable;
    default:
        return DeviceAuthOutcome::error;
    }
}

} // namespace

core::Task<DeviceAuthAvailability> WindowsHelloAuthenticator::availability()
{
    ComPtr<CredentialsUi::IUserConsentVerifierStatics> statics;
    HRESULT hr = RoGetActivationFactory(
        HStringReference(RuntimeClass_Windows_Security_Credentials_UI_UserConsentVerifier).Get(),
        IID_PPV_ARGS(&statics));
    if (FAILED(hr)) {
        qCWarning(lcHello) << "Windows Hello is not reachable:" << Qt::hex << quint32(hr);
        co_return DeviceAuthAvailability::notAvailable;
    }
    ComPtr<Foundation::IAsyncOperation<CredentialsUi::UserConsentVerifierAvailability>> operation;
    hr = statics->CheckAvailabilityAsync(&operation);
    if (FAILED(hr))
        co_return DeviceAuthAvailability::notAvailable;
    // GetResults may be called only once the operation has completed, so the wait comes first.
    if (!co_await finished(operation))
        co_return DeviceAuthAvailability::notAvailable;
    CredentialsUi::UserConsentVerifierAvailability value{};
    if (FAILED(operation->GetResults(&value)))
        co_return DeviceAuthAvailability::notAvailable;
    co_return availabilityFrom(static_cast<int>(value));
}

core::Task<DeviceAuthOutcome> WindowsHelloAuthenticator::authenticate(QString reason)
{
    ComPtr<IUserConsentVerifierInterop> interop;
    HRESULT hr = RoGetActivationFactory(
        HStringReference(RuntimeClass_Windows_Security_Credentials_UI_UserConsentVerifier).Get(),
        IID_PPV_ARGS(&interop));
    if (FAILED(hr))
        co_return DeviceAuthOutcome::notAvailable;
    // HStringReference points at this buffer without copying it, so the string needs a name and
    // must live through the call below.
    const std::wstring message = reason.toStdWString();
    ComPtr<Foundation::IAsyncOperation<CredentialsUi::UserConsentVerificationResult>> operation;
    // The interface id must name the same operation type as the pointer that receives it, because
    // the void pointer hides a mismatch from the compiler.
    hr = interop->RequestVerificationForWindowAsync(
        applicationWindow(), HStringReference(message.c_str(), UINT32(message.size())).Get(),
        __uuidof(Foundation::IAsyncOperation<CredentialsUi::UserConsentVerificationResult>),
        reinterpret_cast<void **>(operation.GetAddressOf()));
    if (FAILED(hr)) {
        qCWarning(lcHello) << "The Windows Hello prompt could not open:" << Qt::hex << quint32(hr);
        co_return DeviceAuthOutcome::error;
    }
    // False covers an operation that failed or was cancelled as a whole. A person closing the
    // prompt is a completed operation with the result 6, which outcomeFrom turns into cancelled.
    if (!co_await finished(operation))
        co_return DeviceAuthOutcome::error;
    CredentialsUi::UserConsentVerificationResult value{};
    if (FAILED(operation->GetResults(&value)))
        co_return DeviceAuthOutcome::error;
    co_return outcomeFrom(static_cast<int>(value));
}

} // namespace platform

#endif // Q_OS_WIN
