#pragma once
// What text the server stores and answers: every text must travel in a record-set XML answer
// and read back the same, so it may hold no character that XML 1.0 cannot carry (U+0000, the
// other control characters but tab, line feed and carriage return, U+FFFE, U+FFFF and
// surrogates that are not paired), and no more characters than the answer field declares.
#include <QString>
#include <QStringView>

#include <cstdint>

namespace vqserver::StoredText {

// The position of the first character XML cannot carry, or -1.
qsizetype FirstUncarriable(QStringView text);

// For a text about to be stored (admin commands, demonstration data): refuses with
// ReplyCode::BadRequest and a message naming `what` when the text is empty while `required`,
// longer than `maxLength` characters (0: no limit) or holds a character XML cannot carry.
void Require(QStringView text, const QString& what, qsizetype maxLength, bool required = false);

// For a text read from the database on its way into an answer: refuses with
// ReplyCode::ServerFault and a message naming the table, the row and the field when it holds
// a character XML cannot carry or is longer than `maxLength` (0: no limit).
void RequireReadable(QStringView text, const char* table, const QString& row, const char* field,
                     qsizetype maxLength = 0);

// "数据库中表 T 的第 R 行的字段 F ..." for faults of stored values.
[[noreturn]] void RefuseDamaged(const char* table, const QString& row, const char* field, const QString& why);

} // namespace vqserver::StoredText
