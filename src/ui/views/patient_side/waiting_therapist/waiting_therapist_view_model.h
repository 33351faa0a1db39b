#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "utils/therapist_country.h"

#include <QString>

#include <optional>

class AuthService;
class BookingApiService;
class BookingFlowService;

namespace core {
class NavigationService;
}

// The page of a patient account without a therapist: it checks again for a
// link ("Actualizar"), signs out, and lets a therapist who signed in with a
// patient account ask support for activation over WhatsApp.
class APP_EXPORT WaitingTherapistViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    using Country = utils::TherapistCountry;
    static QString contentKey() { return QStringLiteral("content"); }
    static QString whatsAppFailedText() { return QStringLiteral("No pudimos abrir WhatsApp. Probá de nuevo."); }
    static QString nobodyTitle() { return QStringLiteral("Todavía no tenés terapeuta"); }
    // The title while no check has reached the server: nothing is known of a therapist.
    static QString uncheckedTitle() { return QStringLiteral("No pudimos revisar tu cuenta"); }
    static QString nobodyLinkedText() { return QStringLiteral("Revisamos de nuevo: todavía no hay un terapeuta vinculado a tu cuenta."); }
    // A check that never reached the server: that it could not check, why and what to do.
    static QString uncheckedText(const std::exception_ptr &why);

    explicit WaitingTherapistViewModel(QObject *parent = nullptr);

    std::optional<QString> errorText() const { return _errorText; }
    // After "Actualizar" found no therapist yet: the answer to the person's
    // question, so the press does not look ignored.
    std::optional<QString> checkedText() const { return _checkedText; }
    bool therapistFormVisible() const { return _therapistFormVisible; }
    Country country() const { return _country; }
    QString nameText() const { return _name; }
    QString phoneText() const { return _phone; }
    QString licenseText() const { return _license; }
    QString documentText() const { return _document; }

    QString phonePrefix() const;
    QString phoneHint() const;
    QString licenseLabel() const;
    QString licenseHint() const;
    QString documentLabel() const;
    QString documentHint() const;
    // 0: no limit.
    int documentMaxLength() const;

    bool nameValid() const;
    bool phoneValid() const;
    bool cajaValid() const;
    bool ciValid() const;
    std::optional<QString> ciHint() const;
    int completedCount() const;
    bool canOpenWhatsApp() const;

    // What each field lets through as it is typed.
    static QString filterDigits(const QString &text);
    static QString filterLicense(const QString &text, Country country);
    static QString filterDocument(const QString &text, Country country);

    QString pageLoadKey() const override { return contentKey(); }
    core::Task<> load();
    core::Task<> reload() override;
    void revealTherapistForm();
    void setCountry(Country country);
    // Each setter stores the text through its field's filter.
    void setNameText(const QString &text);
    void setPhoneText(const QString &text);
    void setLicenseText(const QString &text);
    void setDocumentText(const QString &text);
    void openWhatsApp();
    core::Task<> logout();

private:
    core::Task<> _fetch();
    core::Task<> _route();

    AuthService &_auth;
    BookingFlowService &_flow;
    BookingApiService &_booking;
    core::NavigationService &_navigation;
    std::optional<QString> _errorText;
    std::optional<QString> _checkedText;
    bool _therapistFormVisible = false;
    Country _country;
    QString _name;
    QString _phone;
    QString _license;
    QString _document;
};
