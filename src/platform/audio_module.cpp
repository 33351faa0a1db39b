/*
 * Loads the audio library from one folder on first need, checks that it matches this program, and
 * makes recorders and endpoint backends through the function table it returns. Both creators go
 * through require, which turns a failed load into a RecorderError carrying the person-facing text.
 * The outcome of the first attempt is kept under the mutex and answers later calls.
 */
#include "platform/audio_module.h"

#include "platform/audio_module_interface.h"
#include "platform/recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

#include <cstring>

Q_LOGGING_CATEGORY(lcAudioModule, "halvora.audio.module")

namespace {
// Worded as the recording screen's other device errors: what failed for the
// person, then what to do.
const char kMissing[] = "No se pudo abrir el micrófono: falta el módulo de audio de Halvora. Reinstalá el programa.";
const char kOtherBuild[] =
    "No se pudo abrir el micrófono: el módulo de audio de Halvora es de otra versión. Reinstalá el programa.";
const char kUnloadable[] =
    "No se pudo abrir el micrófono: el módulo de audio de Halvora no se pudo cargar. Reinstalá el programa.";
} // namespace

QString AudioModule::fileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("halvora_audio.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libhalvora_audio.dylib");
#else
    return QStringLiteral("libhalvora_audio.so");
#endif
}

AudioModule &AudioModule::program()
{
    // The folder is fixed at the first call, so the QCoreApplication must exist by then: without
    // it Qt gives an empty path, and load fails as missing.
    static AudioModule module(QCoreApplication::applicationDirPath());
    return module;
}

AudioModule::AudioModule(QString folder) : _folder(std::move(folder)) {}

// QLibrary leaves the module loaded: recorders and device sets it made may
// still run.
AudioModule::~AudioModule() = default;

bool AudioModule::load()
{
    const std::lock_guard lock(_mutex);
    return loadLocked() != nullptr;
}

QString AudioModule::error() const
{
    const std::lock_guard lock(_mutex);
    return _error;
}

void AudioModule::require()
{
    // load and error each take the mutex, which is not recursive, so this must not be called with
    // it held.
    if (!load())
        throw RecorderError(error().toStdString());
}

// Expects _mutex to be held by the caller.
const HalvoraAudioModule *AudioModule::loadLocked()
{
    // A failure is kept too: after a first null result, later calls return null without looking at
    // the disk again, even if the file has appeared since.
    if (_tried)
        return _module;
    _tried = true;

    // An absolute path to an existing file: the system's loader then opens
    // exactly that file and searches nowhere else for it.
    const QFileInfo file(QDir(_folder).filePath(fileName()));
    if (_folder.isEmpty() || !QFileInfo(_folder).isAbsolute() || !file.isFile()) {
        qCWarning(lcAudioModule).noquote() << "No audio module at" << file.filePath();
        _error = QString::fromUtf8(kMissing);
        return nullptr;
    }
    auto library = std::make_unique<QLibrary>(file.absoluteFilePath());
    if (!library->load()) {
        qCWarning(lcAudioModule).noquote() << "The audio module did not load:" << library->errorString();
        _error = QString::fromUtf8(kUnloadable);
        return nullptr;
    }
    auto factory = reinterpret_cast<HalvoraAudioModuleFactory *>(library->resolve(kAudioModuleFactory));
    const HalvoraAudioModule *module = factory ? factory() : nullptr;
    if (!module) {
        qCWarning(lcAudioModule).noquote() << file.filePath() << "has no audio module factory";
        _error = QString::fromUtf8(kUnloadable);
        return nullptr;
    }
    // The interface number is compared first, and the short circuit keeps the other fields unread
    // when it differs, since their layout may differ as well. createEndpointBackend is not
    // required here because a build may leave it null.
    if (module->interfaceVersion != kAudioModuleInterface || !module->programVersion
        || std::strcmp(module->programVersion, HALVORA_VERSION) != 0 || !module->createRecorder) {
        qCWarning(lcAudioModule).noquote()
            << file.filePath() << "is from another build: interface" << module->interfaceVersion << "instead of"
            << kAudioModuleInterface << ", version"
            << (module->interfaceVersion == kAudioModuleInterface && module->programVersion ? module->programVersion
                                                                                             : "unknown")
            << "instead of" << HALVORA_VERSION;
        _error = QString::fromUtf8(kOtherBuild);
        return nullptr;
    }
    qCDebug(lcAudioModule).noquote() << "Loaded" << file.filePath();
    _library = std::move(library);
    // Points at data inside the library, so it is valid only while that stays loaded.
    _module = module;
    return _module;
}

std::unique_ptr<Recorder> AudioModule::createRecorder()
{
    require();
    // Read without the lock: once require has returned, _module is set and is not written again.
    return std::unique_ptr<Recorder>(_module->createRecorder());
}

hostcore::EndpointBackend *AudioModule::createEndpointBackend()
{
    require();
    if (!_module->createEndpointBackend)
        throw RecorderError("The audio module of this build captures no system audio");
    return _module->createEndpointBackend();
}
