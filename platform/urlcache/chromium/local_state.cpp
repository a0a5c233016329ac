#include "local_state.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>

namespace quillet::urlcache::chromium {

std::vector<std::string> profileNamesFromLocalState(std::string_view json)
{
    std::vector<std::string> names;
    if (json.size() > static_cast<std::size_t>(INT_MAX))
        return names;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())));
    const QJsonObject cache
        = document.object().value(QStringLiteral("profile")).toObject().value(QStringLiteral("info_cache")).toObject();
    for (auto it = cache.begin(); it != cache.end(); ++it)
        names.push_back(it.key().toStdString());
    return names;
}

} // namespace quillet::urlcache::chromium
