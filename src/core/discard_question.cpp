/*
 * Fills a `DialogRequest` whose danger flag makes the basic dialog colour the main button and open
 * on the secondary one.
 */
#include "core/discard_question.h"

namespace core {

DialogRequest DiscardQuestion::request(const QString &title, const QString &description, const QString &keepLabel)
{
    DialogRequest request;
    request.title = title;
    request.description = description;
    request.mainButtonTitle = discardLabel();
    request.secondaryButtonTitle = keepLabel;
    request.barrierDismissible = true;
    request.customData.insert(QStringLiteral("mainButtonDanger"), true);
    return request;
}

} // namespace core
