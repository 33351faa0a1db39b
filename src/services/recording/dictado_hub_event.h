#pragma once

#include <QString>

// What the dictation hub tells the application while a therapist dictates:
// a partial transcript, the final text, or an error message.
struct DictadoHubEvent {
    enum class Kind { parcial, listo, error };

    Kind kind = Kind::parcial;
    QString texto;

    static DictadoHubEvent parcial(QString texto) { return {Kind::parcial, std::move(texto)}; }
    static DictadoHubEvent listo(QString texto) { return {Kind::listo, std::move(texto)}; }
    static DictadoHubEvent error(QString texto) { return {Kind::error, std::move(texto)}; }
    bool operator==(const DictadoHubEvent &) const = default;
};
