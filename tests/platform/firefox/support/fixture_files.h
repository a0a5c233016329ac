#pragma once
// Files kept from real Firefox ESR profiles, under tests/platform/firefox/data.

#include <QFile>

#include <stdexcept>
#include <string>

inline std::string fixturePath(const std::string &relative)
{
    return std::string(QUILLET_FIREFOX_FIXTURES) + "/" + relative;
}

inline std::string readFixture(const std::string &relative)
{
    QFile file(QString::fromStdString(fixturePath(relative)));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + relative);
    return file.readAll().toStdString();
}
