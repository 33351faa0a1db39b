#pragma once

#include "app_export.h"

#include <stdexcept>

// The microphone delivered no audio at all during a dictation. Editors test
// for this type to tell the therapist to free the microphone.
class APP_EXPORT MicrofonoSinAudioError : public std::runtime_error
{
public:
    MicrofonoSinAudioError() : std::runtime_error("MicrofonoSinAudioError") {}
};

// The dictation was stopped but the server never answered with a final text:
// the hub was not connected when "Detener" was due, or no final text came in
// time. Unlike a dictation in which nothing was heard, the words are lost, so
// editors report a failure.
class APP_EXPORT DictadoSinRespuestaError : public std::runtime_error
{
public:
    DictadoSinRespuestaError() : std::runtime_error("DictadoSinRespuestaError") {}

protected:
    explicit DictadoSinRespuestaError(const char *what) : std::runtime_error(what) {}
};

// The connection to the dictation hub could not be opened, or it was lost and
// did not come back before the dictation could be sent or corrected. The
// microphone is not to blame: editors say so and keep what they already show.
class APP_EXPORT DictadoSinConexionError : public DictadoSinRespuestaError
{
public:
    DictadoSinConexionError() : DictadoSinRespuestaError("DictadoSinConexionError") {}
};

// A failure of the dictation hub or a state the dictation cannot go on from
// ("Dictado desconectado.", a "DictadoError" of the server).
class APP_EXPORT DictadoStateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
