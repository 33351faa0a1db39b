#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "ui/common/client_tab.h"

#include <QString>

class AuthService;
class BookingApiService;
class BookingFlowService;

namespace core {
class BottomSheetService;
class NavigationService;
} // namespace core

// The portal's first page for a patient whose therapist asked for the intake
// form: who asked, the form, the three steps ahead and "Completar
// formulario". Everything is read from the booking flow; the portal is
// loaded only when the flow lacks the therapist or the form.
class APP_EXPORT ClientPendingIntakeViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }
    // The form card's estimate, whatever the number of questions.
    static QString cardTime() { return QStringLiteral("Unos 8 min"); }

    explicit ClientPendingIntakeViewModel(QObject *parent = nullptr);

    QString greetingName() const;
    QString therapistName() const;
    // "Se guarda solo: puedes dejarlo y seguir después", or what this
    // computer keeps instead.
    QString keepingNote() const;
    QString therapistFirstName() const;
    QString therapistInitials() const;
    QString specialty() const;
    QString explanation() const;
    int questionCount() const;
    // One minute per question, held to 5..15.
    int minutes() const;
    QString step1Subtitle() const;
    QString step2Subtitle() const;
    QString step3Title() const;
    QString privacyText() const;
    QString formName() const;
    QString profileTitle() const;
    QString profileDescription() const;

    core::Task<> load();
    void completeForm();
    void selectTab(ClientTab tab);
    core::Task<> openProfile();
    void openNotifications();

private:
    core::Task<> _fetch();

    core::NavigationService &_navigation;
    BookingApiService &_booking;
    BookingFlowService &_flow;
    AuthService &_auth;
};
