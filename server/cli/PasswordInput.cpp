/*
 * Reads passwords from standard input, with prompts and echo control on a terminal and as one
 * plain line otherwise. Both public readers go through ReadLine, directly or by way of Prompt, and
 * hand the result to Taken, which copies it out and overwrites the source string.
 */
#include "PasswordInput.h"

#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace vqserver {

namespace {

constexpr int MinimumLength = 8;

std::string ReadLine(std::FILE* in)
{
    std::string line;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in))
        line.push_back(static_cast<char>(c));
    // Input piped with CRLF line ends would otherwise leave a carriage return as the password's
    // last character.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string Prompt(const char* text)
{
    // Prompts go to standard error, which keeps standard output for the command's own results.
    std::fputs(text, stderr);
    std::fflush(stderr);
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only the local copy loses ECHO; `saved` keeps the settings that are put back after the
        // read. TCSAFLUSH also discards input typed before the prompt.
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line = ReadLine(stdin);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter key was not echoed either, so the cursor is moved to a new line here.
        std::fputc('\n', stderr);
    }
    return line;
}

// The bytes of `password`, which is wiped.
QByteArray Taken(std::string& password)
{
    // This QByteArray constructor makes a deep copy, so the wipe that follows does not touch the
    // result.
    QByteArray result(password.data(), static_cast<qsizetype>(password.size()));
    std::fill(password.begin(), password.end(), '\0');
    return result;
}

} // namespace

std::optional<QByteArray> ReadPassword(const char* prompt, QString& error)
{
    std::string password = isatty(STDIN_FILENO) ? Prompt(prompt) : ReadLine(stdin);
    if (password.empty()) {
        error = QStringLiteral("no password given");
        return std::nullopt;
    }
    return Taken(password);
}

std::optional<QByteArray> ReadNewPassword(QString& error)
{
    std::string password;
    if (isatty(STDIN_FILENO)) {
        password = Prompt("New password: ");
        if (Prompt("Repeat it: ") != password) {
            error = QStringLiteral("the two passwords differ");
            return std::nullopt;
        }
    } else {
        password = ReadLine(stdin);
    }
    // The length is counted in UTF-16 units after decoding, not in bytes: three Chinese characters
    // take nine bytes but count as 3 and are refused. Empty input fails here too.
    if (QString::fromUtf8(password.data(), static_cast<qsizetype>(password.size())).size() < MinimumLength) {
        error = QStringLiteral("the password needs at least %1 characters").arg(MinimumLength);
        return std::nullopt;
    }
    return Taken(password);
}

} // namespace vqserver
