#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The demo accounts every fresh stand-in back-end starts with. The password is a
// setting of this development server only (see devserver/README.md); the real
// back-end never sees it.
namespace devdemo {
inline constexpr char password[] = "Halvora.demo-2026";

inline constexpr char therapistId[] = "5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f1001";
inline constexpr char therapistEmail[] = "demo@halvora.app";
inline constexpr char therapistUserName[] = "demo";

inline constexpr char patientId[] = "5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f2001";
inline constexpr char patientEmail[] = "paciente@halvora.app";
inline constexpr char patientUserName[] = "martin.pereira";

inline constexpr char therapistRole[] = "terapeuta";
inline constexpr char patientRole[] = "paciente";
} // namespace devdemo

// An account of the stand-in back-end. `roles` holds "terapeuta" and/or "paciente".
struct DevUser
{
    QString id;
    QString userName;
    QString name;
    QString surname;
    QString email;
    QString password;
    QString phoneNumber;
    QStringList roles;
};

// The stand-in back-end's data, in memory. Every table starts seeded with the demo
// practice so the application has something to show; tests add what they need.
// Readers hand out copies, so a handler never holds a reference that a later
// insertion could move.
class DevStore
{
public:
    DevStore();

    // Drops everything and seeds the demo data again.
    void reset();

    QList<DevUser> users() const { return _users; }
    std::optional<DevUser> userById(const QString &id) const;
    // Sign-in names are the e-mail or the user name, compared without regard to case.
    std::optional<DevUser> userBySignInName(const QString &name) const;
    // Adds an account; an empty id is filled with a new one. Gives the stored account.
    DevUser addUser(DevUser user);
    // Replaces the account with the same id; false when there is none.
    bool updateUser(const DevUser &user);
    bool removeUser(const QString &id);

    static QString newId();

private:
    void seedDemoData();

    QList<DevUser> _users;
};
