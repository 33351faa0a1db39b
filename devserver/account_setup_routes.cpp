// The account's setup: which role it has, choosing the patient role, and the
// therapist application.
#include "dev_routes.h"
#include "dev_server.h"

namespace {

using Json = nlohmann::ordered_json;

// Keeps track of how an account uses the application: it reports the role and review state, adds
// the patient role, and takes in a therapist application. The two changing routes work on their
// own copy of the user, write it back through the store and answer from that same copy. The status
// answer is derived entirely from the user's roles, review status and pending choice, so no other
// state is held here.
bool hasRole(const DevUser &user, const char *role)
{
    return user.roles.contains(QString::fromLatin1(role));
}

Json textOrNull(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    return text.toStdString();
}

// A new account is a patient's until it says how it will use the
// application; a therapist never has to choose.
Json status(const DevUser &user)
{
    const bool isPatient = hasRole(user, devdemo::patientRole);
    const bool isTherapist = hasRole(user, devdemo::therapistRole);
    Json body;
    // The therapist role wins when an account has both, while isPatient and isTherapist below
    // still report each role by itself.
    body["accountKind"] = isTherapist ? "therapist" : (isPatient ? "patient" : "none");
    body["isPatient"] = isPatient;
    body["isTherapist"] = isTherapist;
    // A therapist is not asked even if the flag is still set on the account.
    body["needsRoleChoice"] = user.needsRoleChoice && !isTherapist;
    body["reviewStatus"] = textOrNull(user.reviewStatus);
    // Without an application the review status is empty: it is sent as null, and both flags are
    // false.
    body["isInReview"] = user.reviewStatus == QLatin1String("pending");
    body["isRejected"] = user.reviewStatus == QLatin1String("rejected");
    return body;
}

// Takes the user by value, because the handler's user is const and the edits need a copy. Choosing
// twice does not add the role twice, and a therapist who calls this stays "therapist" in the
// answer.
DevReply choosePatient(DevServer &server, DevUser user)
{
    if (!hasRole(user, devdemo::patientRole))
        user.roles.append(QString::fromLatin1(devdemo::patientRole));
    user.needsRoleChoice = false;
    server.store().updateUser(user);
    return DevReply::json(status(user));
}

// Decomposition splits an accented letter into its base letter and a combining mark. The mark is
// dropped as neither letter nor space, so "María Pérez" becomes "maria-perez". A run of spaces
// gives one hyphen.
QString slugFor(const QString &fullName)
{
    QString slug;
    for (const QChar c : fullName.normalized(QString::NormalizationForm_D).toLower()) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            slug += c;
        else if (c.isSpace() && !slug.endsWith(QLatin1Char('-')))
            slug += QLatin1Char('-');
    }
    return slug;
}

// The application is recorded for review; the account gets the therapist role
// at once, so a renewed session carries it.
DevReply applyAsTherapist(DevServer &server, const DevRequest &request, DevUser user)
{
    static const char *const fields[] = {"country", "fullName", "phoneNumber", "numeroCajaProfesional",
                                         "documentoIdentidad"};
    if (!request.json || !request.json->is_object())
        return DevReply::error(400, QStringLiteral("Faltan los datos de la solicitud."));
    // Every field must be a non-empty string before anything is changed. The code below relies on
    // this, as it reads the body by key and as strings with no further check.
    for (const char *field : fields) {
        const auto it = request.json->find(field);
        if (it == request.json->end() || !it->is_string() || it->get<std::string>().empty())
            return DevReply::error(400, QStringLiteral("Faltan los datos de la solicitud."),
                                   QStringLiteral("Falta el campo %1.").arg(QLatin1String(field)));
    }
    const Json &body = *request.json;
    if (!hasRole(user, devdemo::therapistRole))
        user.roles.append(QString::fromLatin1(devdemo::therapistRole));
    // Applying again after a rejection puts the account back to pending.
    user.reviewStatus = QStringLiteral("pending");
    user.needsRoleChoice = false;
    // The phone number is stored in the account; the professional number and identity document are
    // just echoed in the reply.
    user.phoneNumber = QString::fromStdString(body["phoneNumber"].get<std::string>());
    server.store().updateUser(user);

    const QString fullName = QString::fromStdString(body["fullName"].get<std::string>());
    Json reply;
    reply["fullName"] = body["fullName"];
    reply["email"] = user.email.toStdString();
    reply["phoneNumber"] = body["phoneNumber"];
    reply["numeroCajaProfesional"] = body["numeroCajaProfesional"];
    reply["documentoIdentidad"] = body["documentoIdentidad"];
    reply["professionalSlug"] = slugFor(fullName).toStdString();
    reply["reviewStatus"] = "pending";
    return DevReply::json(reply);
}

} // namespace

// The handlers keep a reference to the server, which must outlive them.
void registerAccountSetupRoutes(DevServer &server)
{
    server.routeWithBearer("GET", QStringLiteral("/api/app/account-setup/status"),
                           [](const DevRequest &, const DevUser &user) { return DevReply::json(status(user)); });
    server.routeWithBearer("POST", QStringLiteral("/api/app/account-setup/choose-patient"),
                           [&server](const DevRequest &, const DevUser &user) { return choosePatient(server, user); });
    server.routeWithBearer("POST", QStringLiteral("/api/app/account-setup/apply-as-therapist"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               return applyAsTherapist(server, request, user);
                           });
}
