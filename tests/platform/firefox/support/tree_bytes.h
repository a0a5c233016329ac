#pragma once
// Every file under a folder with its bytes, to show that nothing changed.

#include <QDirIterator>
#include <QFile>

#include <map>
#include <string>

inline std::map<std::string, std::string> treeBytes(const std::string &root)
{
    std::map<std::string, std::string> files;
    QDirIterator it(QString::fromStdString(root), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[path.toStdString()] = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
    }
    return files;
}
