/*
 * Holds a user profile as a value that can be read from JSON but not changed through its
 * accessors. The data sits in a plain struct, which is filled first and then handed to the
 * constructor. Equality and hashing work on that same struct, so profiles can serve as hash keys.
 */
#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// The signed-in user's profile: name, surname, user name and e-mail.
class APP_EXPORT UserProfileDto
{
public:
    struct Fields {
        // Being optional, an absent value stays distinct from an empty text.
        std::optional<QString> userName;
        std::optional<QString> name;
        std::optional<QString> surname;
        std::optional<QString> email;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    UserProfileDto() = default;
    explicit UserProfileDto(Fields fields) : _f(std::move(fields)) {}

    static UserProfileDto fromJson(const core::Json &json);
    static UserProfileDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    // The references point into the record and must not outlive it.
    const std::optional<QString> &userName() const { return _f.userName; }
    const std::optional<QString> &name() const { return _f.name; }
    const std::optional<QString> &surname() const { return _f.surname; }
    const std::optional<QString> &email() const { return _f.email; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const UserProfileDto &, const UserProfileDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

// Must stay in this namespace, where QHash finds it through the argument's type.
inline std::size_t qHash(const UserProfileDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
