#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "utils/therapist_country.h"

#include <QPointer>
#include <QString>

#include <optional>

class AccountSetupApiService;
class AuthService;
class PostAuthRouter;
class TextController;

// A signed-in account applies to work as a therapist in Uruguay or
// Argentina: full name, mobile phone, professional registration and identity
// document, each checked as it is typed. Invalid data never reach the API;
// after the application the session is renewed (its tokens then carry the new
// role) and the post-sign-in routing chooses the next screen.
class APP_EXPORT ProfessionalApplyViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    // Services from the locator; the country from the device unless given.
    explicit ProfessionalApplyViewModel(QObject *parent = nullptr);
    ProfessionalApplyViewModel(utils::TherapistCountry country, QObject *parent = nullptr);
    ~ProfessionalApplyViewModel() override;

    // ---- Inputs, in order
    TextController *name() const { return _name; }
    TextController *phone() const { return _phone; }
    TextController *license() const { return _license; }
    TextController *document() const { return _document; }

    utils::TherapistCountry country() const { return _country; }
    std::optional<QString> error() const { return _error; }

    // ---- Derived, recomputed on every read
    bool nameValid() const;
    bool phoneValid() const;
    bool cajaValid() const;
    bool ciValid() const;
    std::optional<QString> ciHint() const;
    int completedCount() const;
    bool canSubmit() const;
    // Something typed that was not sent.
    bool hasUnsentText() const;

    // ---- Texts of the country
    QString phonePrefix() const;
    QString phoneHint() const;
    QString licenseLabel() const;
    QString licenseHint() const;
    QString documentLabel() const;
    QString documentHint() const;
    // 0: no limit.
    int documentMaxLength() const;

    void setCountry(utils::TherapistCountry country);
    core::Task<> submit();
    void disposeControllers();

private:
    TextController *makeInput();
    core::Task<> apply();

    AccountSetupApiService &_accountSetup;
    AuthService &_auth;
    PostAuthRouter &_router;
    QPointer<TextController> _name;
    QPointer<TextController> _phone;
    QPointer<TextController> _license;
    QPointer<TextController> _document;
    utils::TherapistCountry _country;
    std::optional<QString> _error;
};
