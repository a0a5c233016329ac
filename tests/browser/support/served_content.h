#pragma once
// The check every real-browser test makes once a browser showed the test
// site's "/content/page.html" and quit: quillet-cache --extract saves each
// body the browser stored (the page, its image, script and gzip-coded style
// sheet) whole and byte for byte as the site served it, codings undone.

#include "cli_home.h"
#include <site_process.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace quillet::test_support {

inline void expectServedContentExtracted(const std::string &home, const SiteProcess &site)
{
    const QTemporaryDir out;
    const QTemporaryDir temp;
    const clitest::CliRun run = clitest::runCli(
        { QStringLiteral("--home"), QString::fromStdString(home), QStringLiteral("--extract"), out.path(),
            QStringLiteral("--headers"), QStringLiteral("--format"), QStringLiteral("json") },
        QString::fromStdString(home), temp.path());
    EXPECT_EQ(run.exitCode, 0) << "every stored response is saved: " << run.err.constData();

    QMultiMap<QString, QJsonObject> rows;
    for (const QByteArray &line : run.lines()) {
        const QJsonObject row = QJsonDocument::fromJson(line).object();
        rows.insert(row.value(QStringLiteral("address")).toString(), row);
    }
    for (const std::string &path : site.contentPaths()) {
        const QByteArray served = site.servedBody(path);
        ASSERT_FALSE(served.isEmpty()) << path << " was never served";
        const QList<QJsonObject> stored = rows.values(QString::fromStdString(site.origin() + path));
        EXPECT_FALSE(stored.isEmpty()) << path << " is not listed";
        for (const QJsonObject &row : stored) {
            const QJsonObject content = row.value(QStringLiteral("content")).toObject();
            EXPECT_EQ(content.value(QStringLiteral("outcome")).toString(), QStringLiteral("complete"))
                << path << ": " << content.value(QStringLiteral("message")).toString().toStdString();
            QFile file(out.path() + '/' + content.value(QStringLiteral("file")).toString());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path << " has no file";
            EXPECT_TRUE(file.readAll() == served) << path << " differs from what the site served";
            if (path.ends_with(".css")) {
                // Kept with its coding named: undone on extraction (Chromium
                // and Firefox keep the coded bytes) or by WebKit before it
                // stored the body.
                bool coded = false;
                for (const QJsonValue &header : row.value(QStringLiteral("headers")).toArray()) {
                    const QJsonArray pair = header.toArray();
                    coded = coded
                        || (pair.at(0).toString().compare(QLatin1String("Content-Encoding"), Qt::CaseInsensitive) == 0
                            && pair.at(1).toString() == QLatin1String("gzip"));
                }
                EXPECT_TRUE(coded) << path << " is not stored as a gzip-coded response";
            }
        }
    }
}

} // namespace quillet::test_support
