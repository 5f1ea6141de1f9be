#pragma once
// Not API: a data sink that reads a business method's record set while its pieces arrive.
#include "ServerConnection.h"

#include "RecordSetXml.h"

#include <memory>

class TRecordSetDataSink final : public IAnswerDataSink {
public:
    void Expect(size_t rows, size_t bytes) override;
    bool Take(std::string_view piece) override;
    bool End() override;

    // True when the connection handed at least one piece.
    bool TookPieces() const { return FTookPieces; }
    // The record set read from the pieces (nullptr unless End answered true). End may be called
    // again, by the caller of a connection that did not end the data itself.
    std::shared_ptr<Recordset> TakeRecordset() { return FStream.TakeRecordset(); }

private:
    RecordSetXmlStream FStream;
    bool FTookPieces = false;
    bool FEnded = false;
    bool FRead = false;
};
