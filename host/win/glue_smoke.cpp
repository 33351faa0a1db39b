// The Windows glue against the real system calls. Under Wine (Linux CI) there
// are no audio devices, so the capture runs its device-absent path; on a
// Windows machine it records whatever the default devices give.

#include "host/core/system_audio_channel.h"
#include "host/core/title_bar_theme.h"
#include "host/win/com_apartment.h"
#include "host/win/command_line.h"
#include "host/win/monitor.h"
#include "host/win/single_instance.h"
#include "host/win/title_bar.h"
#include "host/win/wasapi_endpoint_backend.h"
#include "support/core_check.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace hostwin;

CORE_TEST(theNamedMutexLetsOneInstanceRun)
{
    InstanceMutex first;
    CHECK(first.acquire() == hostcore::InstanceLock::acquired);
    InstanceMutex second;
    CHECK(second.acquire() == hostcore::InstanceLock::alreadyHeld);
    second.release();
    first.release();
    InstanceMutex third;
    CHECK(third.acquire() == hostcore::InstanceLock::acquired);
}

CORE_TEST(theActivationReachesTheRunningInstancesPipe)
{
    const std::wstring name = L"halvora-smoke-" + std::to_wstring(GetCurrentProcessId());
    CHECK(!sendToLocalServer(name, "nobody listens"));

    const std::wstring path = L"\\\\.\\pipe\\" + name;
    HANDLE pipe = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                   nullptr);
    REQUIRE(pipe != INVALID_HANDLE_VALUE);
    std::string received;
    std::thread server([&] {
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        char buffer[512];
        DWORD count = 0;
        while (ReadFile(pipe, buffer, sizeof(buffer), &count, nullptr) && count > 0)
            received.append(buffer, count);
    });
    const std::vector<std::string> arguments{"halvora://apple-callback?code=x", "\xC3\xBAltimo"};
    const bool sent = sendToLocalServer(name, hostcore::encodeActivation(arguments));
    server.join();
    CloseHandle(pipe);
    CHECK(sent);
    const auto decoded = hostcore::decodeActivation(received);
    REQUIRE(decoded.has_value());
    CHECK(*decoded == arguments);
}

CORE_TEST(noWindowWithTheTitleMeansNothingToActivate)
{
    CHECK(!activateWindowTitled(L"Halvora smoke: no such window"));
}

CORE_TEST(comApartmentsFollowTheChangedModeRule)
{
    bool staUsable = false;
    bool mtaAfterStaUsable = false;
    long mtaAfterStaResult = 0;
    bool mtaUsable = false;
    std::thread([&] {
        ComApartment sta(ComApartment::Kind::singleThreaded);
        staUsable = sta.usable();
        ComApartment mta(ComApartment::Kind::multithreaded);
        mtaAfterStaUsable = mta.usable();
        mtaAfterStaResult = mta.result();
    }).join();
    std::thread([&] { mtaUsable = ComApartment(ComApartment::Kind::multithreaded).usable(); }).join();
    CHECK(staUsable);
    CHECK(mtaAfterStaUsable);
    CHECK_EQ(mtaAfterStaResult, long(RPC_E_CHANGED_MODE));
    CHECK(mtaUsable);
}

CORE_TEST(argumentsComeFromTheSystemsCommandLine)
{
    int count = 0;
    wchar_t **split = CommandLineToArgvW(GetCommandLineW(), &count);
    REQUIRE(split != nullptr);
    LocalFree(split);
    CHECK_EQ(commandLineArguments().size(), std::size_t(count - 1));
}

CORE_TEST(theTitleBarFollowsAppsUseLightTheme)
{
    // Only in a throw-away Wine prefix: never touch a real user's setting.
    if (!std::getenv("HALVORA_THROWAWAY_PREFIX"))
        return;
    HKEY key = nullptr;
    REQUIRE(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
            == ERROR_SUCCESS);
    for (DWORD value : {DWORD(0), DWORD(1)}) {
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof(value));
        const auto read = readAppsUseLightTheme();
        REQUIRE(read.has_value());
        CHECK_EQ(*read, std::uint32_t(value));
        CHECK_EQ(hostcore::titleBarDark(read), std::optional<bool>(value == 0));
    }
    RegDeleteValueW(key, L"AppsUseLightTheme");
    RegCloseKey(key);
    CHECK(!readAppsUseLightTheme().has_value());
}

CORE_TEST(thePrimaryMonitorHasAWorkArea)
{
    const auto area = primaryMonitorArea();
    if (!area) {
        std::printf("  (no monitor reported)\n");
        return;
    }
    CHECK(area->workArea.width() > 0);
    CHECK(area->dpi >= 96.0);
}

namespace {

// Starts each capture run on a thread that it joins. The product's launcher
// detaches its threads and the channel gives them 200 ms when it goes; a test
// program that returns from main while a detached run is still finishing
// (inside Core Audio, or in the thread's own teardown in the C++ runtime) is
// torn down under that thread, which crashed under Wine at exit after every
// case had passed. Here no thread outlives its case.
class JoiningThreadLauncher final : public hostcore::CaptureThreadLauncher
{
public:
    ~JoiningThreadLauncher() override { joinAll(); }

    bool launch(std::function<void()> body) override
    {
        try {
            _threads.emplace_back(std::move(body));
            return true;
        } catch (const std::system_error &) {
            return false;
        }
    }

    void joinAll()
    {
        for (std::thread &thread : _threads)
            if (thread.joinable())
                thread.join();
    }

private:
    std::vector<std::thread> _threads;
};

// The real devices, noting whether a microphone ever opened.
class MicrophoneNotingBackend final : public hostcore::EndpointBackend
{
public:
    explicit MicrophoneNotingBackend(std::shared_ptr<std::atomic<bool>> microphoneOpened)
        : _microphoneOpened(std::move(microphoneOpened))
    {}
    bool beginThread() override { return _devices.beginThread(); }
    void endThread() override { _devices.endThread(); }
    void watchDevices(std::atomic<bool> *reopenRequested) override { _devices.watchDevices(reopenRequested); }
    bool open(hostcore::Endpoint endpoint, hostcore::DeviceRole role) override
    {
        const bool opened = _devices.open(endpoint, role);
        if (opened && endpoint == hostcore::Endpoint::microphone)
            _microphoneOpened->store(true);
        return opened;
    }
    void close(hostcore::Endpoint endpoint) override { _devices.close(endpoint); }
    bool isOpen(hostcore::Endpoint endpoint) const override { return _devices.isOpen(endpoint); }
    hostcore::EndpointFormat format(hostcore::Endpoint endpoint) const override { return _devices.format(endpoint); }
    hostcore::CapturedPacket nextPacket(hostcore::Endpoint endpoint) override { return _devices.nextPacket(endpoint); }
    void releasePacket(hostcore::Endpoint endpoint, std::uint32_t frames) override
    {
        _devices.releasePacket(endpoint, frames);
    }

private:
    WasapiEndpointBackend _devices;
    std::shared_ptr<std::atomic<bool>> _microphoneOpened;
};

} // namespace

// Blocks flow while a microphone records; without one (Wine) the run keeps
// trying the devices and hands on nothing, rather than silence that would
// pass for a quiet session. Either way "stop" ends the thread promptly.
CORE_TEST(captureDeliversBlocksOnlyFromAMicrophone)
{
    auto blocks = std::make_shared<std::atomic<int>>(0);
    auto silent = std::make_shared<std::atomic<int>>(0);
    auto microphoneOpened = std::make_shared<std::atomic<bool>>(false);
    {
        // Declared before the channel, so it is joined after the channel is gone too.
        const auto launcher = std::make_shared<JoiningThreadLauncher>();
        hostcore::SystemAudioChannel::Dependencies deps;
        deps.launcher = launcher;
        deps.backend = [microphoneOpened] { return std::make_unique<MicrophoneNotingBackend>(microphoneOpened); };
        deps.clock = [] { return std::make_unique<hostcore::SteadyPaceClock>(); };
        // No UI thread here: the "platform thread" runs the task at once.
        deps.poster = [](std::function<void()> task) { task(); };
        hostcore::SystemAudioChannel channel(std::move(deps));
        channel.listen([blocks, silent](const hostcore::PcmBlock &block) {
            ++*blocks;
            bool zero = true;
            for (std::uint8_t byte : block)
                zero = zero && byte == 0;
            if (zero)
                ++*silent;
        });
        CHECK(channel.handleMethodCall("start", std::nullopt).kind == hostcore::MethodAnswer::Kind::success);
        for (int i = 0; i < 400 && *blocks < 10; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        channel.handleMethodCall("stop", std::nullopt);
        const auto stopped = std::chrono::steady_clock::now();
        launcher->joinAll();
        std::printf("  capture thread joined %lld ms after stop\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - stopped)
                                               .count()));
        CHECK_EQ(channel.state().liveThreads(), 0);
    }
    std::printf("  %s microphone, %d blocks, %d silent\n", microphoneOpened->load() ? "a" : "no", blocks->load(),
                silent->load());
    if (microphoneOpened->load())
        CHECK(*blocks >= 10);
    else
        CHECK_EQ(*blocks, 0);
}

CORE_TEST_MAIN()
