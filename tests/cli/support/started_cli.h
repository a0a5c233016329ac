#pragma once
// quillet-cache started with arguments in the command line's environment,
// running while the test watches it: standard output goes to a file,
// standard error to a file or to a pseudo-terminal, as a user at a terminal
// sees it. The test reads what the terminal shows as it comes, signals the
// program at a point it has reached, and waits for it itself.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace clitest {

class StartedCli {
public:
    enum class ErrorTo { File, Terminal };

    // Output files go to `temp` (stdout, stderr), which the run also uses as its temporary folder.
    StartedCli(const QStringList &arguments, const QString &home, const QString &temp, ErrorTo errorTo = ErrorTo::File);
    ~StartedCli(); // kills the program when it still runs
    StartedCli(const StartedCli &) = delete;
    StartedCli &operator=(const StartedCli &) = delete;

    pid_t pid() const { return m_pid; }
    // Reads the terminal until it has shown `text`; false when the program
    // ended (or a minute passed) first.
    bool waitForShown(const QByteArray &text);
    // The same for text that `pattern` matches.
    bool waitForShown(const QRegularExpression &pattern);
    // Reads the terminal to its end and waits for the program; its wait status.
    int wait();
    QByteArray out() const;
    // Standard error: the file's text, or what the terminal showed so far.
    QByteArray err() const;

private:
    // Reads what the terminal has for up to `timeoutMs`; false once it has no more to come.
    bool readTerminal(int timeoutMs);

    pid_t m_pid = -1;
    int m_terminal = -1; // the pseudo-terminal's master side
    QString m_temp;
    QByteArray m_shown;
};

} // namespace clitest
