/*
 * Declares a practice as a value that is filled once through Fields and then only read. Code that
 * needs a changed practice copies fields(), edits the copy and constructs a new record from it.
 * Equality, hash() and qHash() all work on the same fields, so records can be compared and used as
 * hash keys.
 */
#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/professional_dto.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// A practice (place of care) with its professionals, as an appointment embeds
// it. Unlike the other flags of the records, a practice without `isActive`
// counts as active.
class APP_EXPORT PracticeDto
{
public:
    struct Fields {
        QString id;
        QString name;
        std::optional<QString> description;
        std::optional<QString> timeZoneId;
        // fromJson repeats this default for a missing key, so the two must change together.
        bool isActive = true;
        QList<ProfessionalDto> professionals;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    PracticeDto() = default;
    explicit PracticeDto(Fields fields) : _f(std::move(fields)) {}

    static PracticeDto fromJson(const core::Json &json);
    static PracticeDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &name() const { return _f.name; }
    const std::optional<QString> &description() const { return _f.description; }
    const std::optional<QString> &timeZoneId() const { return _f.timeZoneId; }
    bool isActive() const { return _f.isActive; }
    const QList<ProfessionalDto> &professionals() const { return _f.professionals; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const PracticeDto &, const PracticeDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

// Lives in the namespace of the record so that Qt's hash containers find it by argument-dependent
// lookup. Equal records give equal results under the same seed, and seed 0 returns hash() itself.
inline std::size_t qHash(const PracticeDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
