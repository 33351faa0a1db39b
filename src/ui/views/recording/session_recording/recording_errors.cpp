/*
 * Turns a captured exception into the text shown to the user, by rethrowing it and letting the
 * handlers choose by type. The same technique lets a caller tell a failed manifest save from other
 * failures.
 */
#include "ui/views/recording/session_recording/recording_errors.h"

#include "audio/wav_file_ops_io.h"
#include "core/http_failure.h"
#include "platform/durable_file.h"
#include "platform/recorder.h"
#include "services/recording/sealed_audio_file.h"
#include "services/recording/session_audio_store.h"
#include "services/session/api_service.h"

#include <filesystem>

bool mentionsManifest(const QString &text)
{
    return text.contains(QLatin1String("manifest.json"));
}

// Searches a FileError's path as well as its message, since either may carry the file name. The
// pointer must not be null, as std::rethrow_exception requires a real exception.
bool mentionsManifest(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FileError &file) {
        return mentionsManifest(file.path()) || mentionsManifest(QString::fromUtf8(file.what()));
    } catch (const std::exception &other) {
        return mentionsManifest(QString::fromUtf8(other.what()));
    } catch (...) {
        return false;
    }
}

QString recordingErrorText(const std::exception_ptr &error)
{
    // Handlers are tried from top to bottom, so a type derived from another one listed must stand
    // before its base, or the base's text would be shown.
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &) {
        return ApiService::messageFrom(error);
    } catch (const RecordingStateError &own) {
        return QString::fromUtf8(own.what());
    } catch (const WavFormatException &wav) {
        return QString::fromStdString(wav.message());
    } catch (const std::filesystem::filesystem_error &) {
        return QStringLiteral("No se pudo leer el archivo de audio.");
    } catch (const SealedAudioError &) {
        return QStringLiteral("No se pudo leer el audio guardado de la sesión.");
    } catch (const FileError &file) {
        // A FileError naming manifest.json gets the text about the recording's state; one naming
        // only a WAV file gets the text about the audio.
        if (mentionsManifest(error))
            return QStringLiteral("No se pudo guardar el estado de la grabación (manifest.json).");
        return QStringLiteral("No se pudo guardar el audio de la sesión en este equipo.");
    } catch (const InvalidSessionIdError &) {
        return QStringLiteral("El servidor devolvió una sesión que no se puede guardar.");
    } catch (const RecorderError &device) {
        // The microphone's own words (no device, not loadable).
        return QString::fromUtf8(device.what());
    } catch (...) {
        return QStringLiteral("Ocurrió un error inesperado con la grabación.");
    }
}
