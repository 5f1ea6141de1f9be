// Fuzz target: the network service's decoding of requests. The first byte picks what the rest
// is: the wire bytes of one request message (login, business call, dictionary, grant, session
// revocation) or an authorization header. Any answer will do, but: a message that decodes
// encodes again to one that decodes to the same; a request the checks let through names a
// method of letters, digits and underscores, carries UTF-8 texts within their limits and an id
// in range; and a bearer token is exactly what follows "Bearer ".
#include "FuzzSupport.h"

#include "RequestChecks.h"

#include <google/protobuf/util/message_differencer.h>

#include <cstdint>
#include <string>

namespace {

template <class Message>
bool RoundTrips(const Message& message)
{
    Message again;
    return again.ParseFromString(message.SerializeAsString())
        && google::protobuf::util::MessageDifferencer::Equals(message, again);
}

bool IsMethodName(const std::string& name)
{
    for (unsigned char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return !name.empty() && name.size() <= 64;
}

template <class Message, class Check, class Property>
void Decode(const std::string& bytes, Check check, Property property)
{
    Message message;
    if (!message.ParseFromString(bytes))
        return;
    FUZZ_CHECK(RoundTrips(message), "a decoded request encodes and decodes to the same");
    if (check(message).isEmpty())
        property(message);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
    case 0:
        Decode<vqnet::LoginRequest>(bytes, vqserverd::CheckLogin, [](const vqnet::LoginRequest& m) {
            FUZZ_CHECK(vqserverd::IsUtf8(m.user_name()) && !m.user_name().empty(), "a user name passed as UTF-8");
            FUZZ_CHECK(!m.password().empty() && m.password().size() <= 1024, "a password within its limit");
        });
        break;
    case 1:
        Decode<vqnet::CallRequest>(bytes, vqserverd::CheckCall, [](const vqnet::CallRequest& m) {
            FUZZ_CHECK(IsMethodName(m.method()), "a method name passed of its alphabet");
            FUZZ_CHECK(m.request().size() <= vqserverd::MaxRequestTextBytes, "a request text within its limit");
            const QString text = QString::fromUtf8(m.request().data(), static_cast<qsizetype>(m.request().size()));
            FUZZ_CHECK(text.toStdString() == m.request(), "a request text passed reads back unchanged as UTF-8");
        });
        break;
    case 2:
        Decode<vqnet::DictionaryRequest>(bytes, vqserverd::CheckDictionary, [](const vqnet::DictionaryRequest& m) {
            FUZZ_CHECK(vqserverd::IsUtf8(m.name()), "a dictionary name passed as UTF-8");
            for (unsigned char c : m.name())
                FUZZ_CHECK(c >= 0x20 && c != 0x7f, "a dictionary name passed without control characters");
        });
        break;
    case 3:
        Decode<vqnet::BookGrantRequest>(bytes, vqserverd::CheckBookGrant, [](const vqnet::BookGrantRequest& m) {
            FUZZ_CHECK(m.account_set_id() >= 1, "an account set id passed in range");
        });
        break;
    case 4:
        Decode<vqnet::RevokeSessionsRequest>(bytes, vqserverd::CheckRevokeSessions,
                                             [](const vqnet::RevokeSessionsRequest& m) {
                                                 FUZZ_CHECK(vqserverd::IsUtf8(m.user_name()), "a user name passed as UTF-8");
                                             });
        break;
    default: {
        const std::string token = vqserverd::BearerToken(bytes);
        if (!token.empty())
            FUZZ_CHECK(bytes == "Bearer " + token, "the token is what follows the scheme");
        else
            FUZZ_CHECK(bytes.rfind("Bearer ", 0) != 0 || bytes.size() == 7, "a bearer header answers its token");
        break;
    }
    }
    return 0;
}
