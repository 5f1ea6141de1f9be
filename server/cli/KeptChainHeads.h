#pragma once
// The chain heads an auditor keeps, as `vqserver history --head` prints them: one line a chain,
// "SET ID:HEX" (the account set, or "-" for the rows without one; the chain's last row; its
// chain value), and reads them back from a file or from the lines themselves.
#include "TrailChain.h"

#include <QList>
#include <QString>

#include <optional>

namespace vqserver::Commands {

QString ChainHeadLine(const ChainHead& head);

// The heads `fileOrLines` holds: a file of such lines, or the lines themselves. Empty, with
// `error` set, when it is neither.
std::optional<QList<ChainHead>> ReadKeptChainHeads(const QString& fileOrLines, QString& error);

} // namespace vqserver::Commands
