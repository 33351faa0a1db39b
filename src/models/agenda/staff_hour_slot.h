#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QString>

#include <optional>

namespace models {

// One hour of a date in the availability editor: offered or not, blocked,
// taken by a patient, part of a fixed weekly session.
class APP_EXPORT StaffHourSlot
{
public:
    StaffHourSlot() = default;
    StaffHourSlot(QString start, bool available, bool blocked, std::optional<QString> reservedBy, bool recurring);

    // Missing or null keys read "", false, false, null and false; a value of
    // the wrong kind throws core::JsonTypeError.
    static StaffHourSlot fromJson(const core::Json &json);
    static StaffHourSlot fromJson(const core::JsonReader &reader);

    const QString &start() const { return _start; }
    bool available() const { return _available; }
    bool blocked() const { return _blocked; }
    const std::optional<QString> &reservedBy() const { return _reservedBy; }
    bool recurring() const { return _recurring; }

    // Offered, not blocked and not taken; an empty "reservedBy" still counts
    // as taken.
    bool free() const { return _available && !_reservedBy && !_blocked; }

private:
    QString _start;
    bool _available = false;
    bool _blocked = false;
    std::optional<QString> _reservedBy;
    bool _recurring = false;
};

} // namespace models
