#include "dev_store.h"

#include <QUuid>

DevStore::DevStore()
{
    seedDemoData();
}

void DevStore::reset()
{
    _users.clear();
    seedDemoData();
}

void DevStore::seedDemoData()
{
    DevUser therapist;
    therapist.id = QString::fromLatin1(devdemo::therapistId);
    therapist.userName = QString::fromLatin1(devdemo::therapistUserName);
    therapist.name = QStringLiteral("Lucía");
    therapist.surname = QStringLiteral("Fernández");
    therapist.email = QString::fromLatin1(devdemo::therapistEmail);
    therapist.password = QString::fromLatin1(devdemo::password);
    therapist.phoneNumber = QStringLiteral("+598 99 123 456");
    therapist.roles = {QString::fromLatin1(devdemo::therapistRole)};
    _users.append(therapist);

    DevUser patient;
    patient.id = QString::fromLatin1(devdemo::patientId);
    patient.userName = QString::fromLatin1(devdemo::patientUserName);
    patient.name = QStringLiteral("Martín");
    patient.surname = QStringLiteral("Pereira");
    patient.email = QString::fromLatin1(devdemo::patientEmail);
    patient.password = QString::fromLatin1(devdemo::password);
    patient.phoneNumber = QStringLiteral("+598 98 765 432");
    patient.roles = {QString::fromLatin1(devdemo::patientRole)};
    _users.append(patient);
}

std::optional<DevUser> DevStore::userById(const QString &id) const
{
    for (const DevUser &user : _users) {
        if (user.id == id)
            return user;
    }
    return std::nullopt;
}

std::optional<DevUser> DevStore::userBySignInName(const QString &name) const
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const DevUser &user : _users) {
        if (user.email.compare(wanted, Qt::CaseInsensitive) == 0
            || user.userName.compare(wanted, Qt::CaseInsensitive) == 0)
            return user;
    }
    return std::nullopt;
}

DevUser DevStore::addUser(DevUser user)
{
    if (user.id.isEmpty())
        user.id = newId();
    _users.append(user);
    return user;
}

bool DevStore::updateUser(const DevUser &user)
{
    for (DevUser &stored : _users) {
        if (stored.id == user.id) {
            stored = user;
            return true;
        }
    }
    return false;
}

bool DevStore::removeUser(const QString &id)
{
    return _users.removeIf([&](const DevUser &user) { return user.id == id; }) > 0;
}

QString DevStore::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
