/*
 * Passes arriving pieces to a record-set stream and finishes that stream once; a repeated End
 * gives the first answer again.
 */
#include "RecordSetDataSink_p.h"

void TRecordSetDataSink::Expect(size_t rows, size_t bytes)
{
    FStream.ExpectRows(rows);
    FStream.ExpectBytes(bytes);
}

bool TRecordSetDataSink::Take(std::string_view piece)
{
    // Noted even when the piece is then refused, after End or by the stream.
    FTookPieces = true;
    return !FEnded && FStream.Append(piece);
}

bool TRecordSetDataSink::End()
{
    if (!FEnded) {
        FEnded = true;
        FRead = FStream.Finish();
    }
    return FRead;
}

