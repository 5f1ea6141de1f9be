#pragma once
// Failed logins in a row per login name, as the delay of the next refusal grows with them.
// Names that exist and names that do not are counted alike, so that neither the answer nor
// its delay tells a guesser which names are real. Kept in memory and bounded: beyond
// MaxNames the names whose last failure is oldest are forgotten.
#include <QHash>
#include <QString>

#include <cstdint>
#include <list>
#include <mutex>

namespace vqserverd {

class LoginFailures {
public:
    static constexpr qsizetype MaxNames = 10000;

    // One more failure of the name; answers the count in a row, this one included.
    int Fail(const QString& loginName);
    // A successful login of the name starts its count again.
    void Succeed(const QString& loginName);
    qsizetype NamesKept() const;

private:
    struct Entry {
        int failures = 0;
        std::list<QString>::iterator age;
    };
    mutable std::mutex FLock;
    std::list<QString> FOldestFirst;
    QHash<QString, Entry> FByName;
};

} // namespace vqserverd
