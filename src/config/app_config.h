#pragma once

#include "app_export.h"

#include <QLocale>
#include <QString>

// Public web-app links handed to patients and colleagues, and the store page
// of the mobile application. Every id, slug and code is percent-encoded as a
// path segment or query value, so a value from the server can never change the
// shape of the link (GUIDs and plain slugs come out unchanged).
class APP_EXPORT AppConfig
{
public:
    AppConfig() = delete;

    // The web-app base URL without surrounding white space and without one
    // trailing "/".
    static QString intakeBaseUrlNormalized();

    // A therapist's intake form: base + "/?formId=" + form id.
    static QString intakeFormUrl(const QString &formId);
    // A therapist's public page: base + "/" + slug.
    static QString intakeSlugUrl(const QString &slug);
    // A colleague invitation: base + "/invitacion/" + code.
    static QString therapistInviteUrl(const QString &code);
    // A personal patient invitation: base + "/p/" + slug + "/" + patient id,
    // both trimmed.
    static QString patientInviteUrl(const QString &slug, const QString &patientId);

    // The Argentine store page for Spanish as spoken in Argentina, the
    // Uruguayan one for every other locale.
    static QString appStoreUrlForLocale(const QLocale &locale = QLocale());
};
