#include "row_deletion.h"

#include <quillet/nimbrel.h>

#include <array>

namespace quillet::viewer {

void deleteListedRow(
    com::IDispatch &control, const QString &address, const QString &localPath, const QString &key, DeletionTally &tally)
{
    std::array<com::Variant, 3> args = { com::Variant::fromString(address.toStdU16String()),
        com::Variant::fromString(localPath.toStdU16String()), com::Variant::fromString(key.toStdU16String()) };
    com::Variant result;
    if (com::failed(control.Invoke(nimbrel::DISPID_DeleteListedEntry, com::InvokeKind::Method, args, &result))) {
        ++tally.failed; // a control that cannot delete a listed row changes nothing
        return;
    }
    tally.add(result.int32Value());
}

} // namespace quillet::viewer
