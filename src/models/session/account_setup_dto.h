#pragma once

#include "app_export.h"
#include "core/json.h"

namespace models {

// How far the signed-in account is set up: which roles it has, whether it
// still has to choose one, and whether its therapist application was
// rejected. The reply of the status and choose-patient calls.
class APP_EXPORT AccountSetupStatusDto
{
public:
    struct Fields {
        bool isPatient = false;
        bool isTherapist = false;
        bool needsRoleChoice = false;
        bool isRejected = false;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    AccountSetupStatusDto() = default;
    explicit AccountSetupStatusDto(Fields fields) : _f(fields) {}

    // Missing flags are false. "accountKind" must be a text and "isInReview" a
    // boolean when present, though neither is kept. Throws core::JsonTypeError
    // for a value of the wrong kind under any of the typed keys.
    static AccountSetupStatusDto fromJson(const core::Json &json);
    static AccountSetupStatusDto fromJson(const core::JsonReader &r);

    bool isPatient() const { return _f.isPatient; }
    bool isTherapist() const { return _f.isTherapist; }
    bool needsRoleChoice() const { return _f.needsRoleChoice; }
    bool isRejected() const { return _f.isRejected; }

    friend bool operator==(const AccountSetupStatusDto &, const AccountSetupStatusDto &) = default;

private:
    Fields _f;
};

// The reply to a therapist application. It only confirms that the application
// was received: the reader checks the kinds of its keys and keeps nothing.
class APP_EXPORT ApplyAsTherapistResultDto
{
public:
    // Throws core::JsonTypeError when a text key holds another kind.
    static ApplyAsTherapistResultDto fromJson(const core::Json &json);
    static ApplyAsTherapistResultDto fromJson(const core::JsonReader &r);
};

} // namespace models
