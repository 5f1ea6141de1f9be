#pragma once
// The result codes of the server's business methods, and the refusal a method raises to
// answer one of them. 0 or more is success; -9 asks the user a question.
#include <QString>

#include <exception>

namespace vqserver {

namespace ReplyCode {
constexpr int Ok = 0;
constexpr int BadRequest = -1;      // malformed request text, missing or invalid attributes
constexpr int UnknownMethod = -2;
constexpr int NotFound = -3;        // an account set, user or record that does not exist
constexpr int NoRight = -4;         // the current user lacks the grant for this step
constexpr int WrongState = -5;      // the switch state of the date does not allow the step
constexpr int RuleBroken = -6;      // the accounting facts break one or more switch rules
constexpr int KeyUnavailable = -7;  // the parameter key setting is missing or unsafe
constexpr int Question = -9;        // the user may accept and go on
constexpr int DatabaseBusy = -10;   // another connection held the database too long
constexpr int ServerFault = -11;    // the database failed; nothing was changed
constexpr int ConnectionLost = -12; // the connection to the database broke; the step was whole or not at all
} // namespace ReplyCode

// Thrown inside a business method to answer a negative code and a message; the method's
// transaction is rolled back.
class Refusal : public std::exception {
public:
    Refusal(int code, QString message) : FCode(code), FMessage(std::move(message)) {}
    int Code() const { return FCode; }
    const QString& Message() const { return FMessage; }
    const char* what() const noexcept override { return "business method refused"; }

private:
    int FCode;
    QString FMessage;
};

[[noreturn]] inline void Refuse(int code, const QString& message)
{
    throw Refusal(code, message);
}

} // namespace vqserver
