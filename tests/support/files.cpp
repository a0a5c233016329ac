#include "files.h"

#include <QDir>
#include <QFile>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillet::test_support {

void makeFolders(const std::string &path)
{
    QDir().mkpath(QString::fromStdString(path));
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string fixturePath(const std::string &relative)
{
    return std::string(QUILLET_TEST_DATA) + "/" + relative;
}

std::string readFixture(const std::string &relative)
{
    QFile file(QString::fromStdString(fixturePath(relative)));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + relative);
    return file.readAll().toStdString();
}

} // namespace quillet::test_support
