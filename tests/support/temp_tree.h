/*
 * Gives a test a folder of its own and fills it through paths relative to that folder. Setting up
 * throws on failure, so a test does not go on with a fixture that is known to be incomplete.
 */
#pragma once
// A temporary folder tree for fixtures, removed with the object.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

namespace quillet::test_support {

class TempTree {
public:
    TempTree()
    {
        // QTemporaryDir reports a failure only through isValid, so it is turned into an exception
        // before a path is used.
        if (!m_dir.isValid())
            throw std::runtime_error("cannot make a temporary folder");
    }
    std::string root() const { return m_dir.path().toStdString(); }
    std::string path(const std::string &relative) const { return root() + "/" + relative; }

    void makeFolder(const std::string &relative) const
    {
        if (!QDir().mkpath(QString::fromStdString(path(relative))))
            throw std::runtime_error("cannot make " + relative);
    }
    void write(const std::string &relative, const std::string &bytes) const
    {
        const QString full = QString::fromStdString(path(relative));
        // Writing "a/b/c.txt" makes "a/b" first. The result needs no check, since opening the file
        // fails and throws when its folder is missing.
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            throw std::runtime_error("cannot write " + relative);
    }
    // Links are followed, so a link whose target is gone counts as not existing.
    bool exists(const std::string &relative) const { return QFileInfo::exists(QString::fromStdString(path(relative))); }

private:
    QTemporaryDir m_dir;
};

} // namespace quillet::test_support
