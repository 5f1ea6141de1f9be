#pragma once
// A data sink for tests: gathers the pieces a connection hands it, and refuses the piece
// numbered `refusePiece` (counting from 1; 0 refuses none) or the end when asked to.
#include "ServerConnection.h"

#include <QByteArray>

struct CollectingDataSink : IAnswerDataSink {
    size_t expectedRows = 0;
    size_t expectedBytes = 0;
    QByteArray gathered;
    int pieces = 0;
    bool ended = false;
    int refusePiece = 0;
    bool refuseEnd = false;

    void Expect(size_t rows, size_t bytes) override
    {
        expectedRows = rows;
        expectedBytes = bytes;
    }
    bool Take(std::string_view piece) override
    {
        if (++pieces == refusePiece)
            return false;
        gathered.append(piece.data(), static_cast<qsizetype>(piece.size()));
        return true;
    }
    bool End() override
    {
        ended = true;
        return !refuseEnd;
    }
};
