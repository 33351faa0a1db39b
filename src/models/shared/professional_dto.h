#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// A professional's public profile: names, public page name, specialty, the
// clinic's time zone and the booking rules. It arrives in the paged list of
// professionals, inside a public intake link, the patient portal, an
// appointment and a practice.
class APP_EXPORT ProfessionalDto
{
public:
    struct Fields {
        QString id;
        QString practiceId; // JSON "localId"
        QString slug;
        QString name;
        std::optional<QString> displayName;
        std::optional<QString> userId;
        QString country = QStringLiteral("UY");
        std::optional<QString> specialty;
        std::optional<QString> timeZoneId;
        std::optional<QString> bio;
        std::optional<QString> photoUrl;
        int status = 0;
        int maxFutureReservationsPerConsumer = 2;
        int bookingWindowDays = 30;
        int minAdvanceHours = 24;
        int cancellationCutoffHours = 24;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    ProfessionalDto() = default;
    explicit ProfessionalDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when a required key is missing or null or a
    // value has the wrong JSON kind.
    static ProfessionalDto fromJson(const core::Json &json);
    static ProfessionalDto fromJson(const core::JsonReader &reader);
    // The therapist of a public intake link or of the patient portal, whose
    // object may lack the keys every other reply carries: a missing `id`
    // becomes the text of `professionalId` (or ""), a missing `localId` and
    // `name` become "". A key that is present keeps its value, even null.
    static ProfessionalDto fromPublicJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &practiceId() const { return _f.practiceId; }
    const QString &slug() const { return _f.slug; }
    const QString &name() const { return _f.name; }
    const std::optional<QString> &displayName() const { return _f.displayName; }
    const std::optional<QString> &userId() const { return _f.userId; }
    const QString &country() const { return _f.country; }
    const std::optional<QString> &specialty() const { return _f.specialty; }
    const std::optional<QString> &timeZoneId() const { return _f.timeZoneId; }
    const std::optional<QString> &bio() const { return _f.bio; }
    const std::optional<QString> &photoUrl() const { return _f.photoUrl; }
    int status() const { return _f.status; }
    int maxFutureReservationsPerConsumer() const { return _f.maxFutureReservationsPerConsumer; }
    int bookingWindowDays() const { return _f.bookingWindowDays; }
    int minAdvanceHours() const { return _f.minAdvanceHours; }
    int cancellationCutoffHours() const { return _f.cancellationCutoffHours; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const ProfessionalDto &, const ProfessionalDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const ProfessionalDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
