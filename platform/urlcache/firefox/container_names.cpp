/*
 * Turns a profile's containers.json into a map from container id to name, skipping identities
 * without a usable id or name.
 */
#include "container_names.h"

#include <urlcache/kit/safe_open.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>
#include <optional>

namespace quillet::urlcache::firefox {

std::map<std::uint32_t, std::string> readContainerNames(const HomeContext &home, const std::string &profileDir)
{
    std::map<std::uint32_t, std::string> names;
    const std::optional<std::string> text = readSmallFile(home, profileDir + "/containers.json");
    if (!text)
        return names;
    // The bytes are wrapped, not copied, so text must outlive the parse; malformed JSON ends as an
    // empty array below.
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(text->data(), static_cast<qsizetype>(text->size())));
    const QJsonArray identities = document.object().value(QLatin1String("identities")).toArray();
    for (const auto &identity : identities) {
        const QJsonObject fields = identity.toObject();
        const double id = fields.value(QLatin1String("userContextId")).toDouble(-1);
        const QString name = fields.value(QLatin1String("name")).toString();
        // A missing id reads as -1 and is skipped; the range check must precede the cast, which is
        // undefined for larger doubles.
        if (id < 1 || id > std::numeric_limits<std::uint32_t>::max() || name.isEmpty())
            continue;
        names.emplace(static_cast<std::uint32_t>(id), name.toStdString());
    }
    return names;
}

} // namespace quillet::urlcache::firefox
