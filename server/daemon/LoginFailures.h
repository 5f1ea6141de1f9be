#pragma once
// Failed logins in a row per key, as the delay of the next refusal grows with them: keyed by
// login name, and again by the address the logins come from. Names that exist and names that
// do not are counted alike, so that neither the answer nor its delay tells a guesser which
// names are real. Kept in memory and bounded: beyond MaxNames the keys whose last failure is
// oldest are forgotten; a count whose last failure is older than the quiet time (when given)
// starts again.
#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>

namespace vqserverd {

class LoginFailures {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr qsizetype MaxNames = 10000;

    // `quiet` zero: a count lasts until a success or until it is forgotten for the bound.
    explicit LoginFailures(std::chrono::seconds quiet = std::chrono::seconds(0)) : FQuiet(quiet) {}

    // One more failure of the key; answers the count in a row, this one included.
    int Fail(const QString& key, Clock::time_point now = Clock::now());
    // A successful login of the key starts its count again.
    void Succeed(const QString& key);
    qsizetype NamesKept() const;

private:
    struct Entry {
        int failures = 0;
        Clock::time_point last;
        std::list<QString>::iterator age;
    };
    const std::chrono::seconds FQuiet;
    mutable std::mutex FLock;
    std::list<QString> FOldestFirst;
    QHash<QString, Entry> FByName;
};

} // namespace vqserverd
