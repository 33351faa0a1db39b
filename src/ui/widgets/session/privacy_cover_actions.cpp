/*
 * Turns a press on unlock into at most one host callback, chosen from the service's state at that
 * moment.
 */
#include "ui/widgets/session/privacy_cover_actions.h"

#include "services/session/privacy_lock_service.h"
#include "ui/widgets/session/privacy_proof_form.h"

void PrivacyCoverActions::pressUnlock(const PrivacyLockService &service, PrivacyProofForm &proof) const
{
    if (service.isUnlocking())
        return;
    // A device lock wins over any session proof, even when its callback is empty: the return
    // prevents falling through.
    if (service.deviceLockAvailable()) {
        if (unlock)
            unlock();
        return;
    }
    switch (service.proofKind()) {
    case IdentityProofKind::password:
        if (unlockWithPassword)
            unlockWithPassword(proof.password());
        break;
    case IdentityProofKind::google:
    case IdentityProofKind::apple:
        if (unlockWithProvider)
            unlockWithProvider();
        break;
    case IdentityProofKind::none:
        break;
    }
}
