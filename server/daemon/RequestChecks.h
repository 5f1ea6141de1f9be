#pragma once
// The checks every request of the network service passes before it reaches the business
// server: names of sane length and alphabet, texts that are UTF-8, ids in range. Each answers
// an empty string when the request may go on, else why not (for the caller).
#include "vqservice.pb.h"

#include <QString>

#include <string>

namespace vqserverd {

// Longest request text of a business method, in bytes.
constexpr size_t MaxRequestTextBytes = 64 * 1024;

bool IsUtf8(const std::string& bytes);

QString CheckLogin(const vqnet::LoginRequest& request);
QString CheckCall(const vqnet::CallRequest& request);
QString CheckDictionary(const vqnet::DictionaryRequest& request);
QString CheckBookGrant(const vqnet::BookGrantRequest& request);
QString CheckRevokeSessions(const vqnet::RevokeSessionsRequest& request);

// The token of an "authorization: Bearer TOKEN" value; empty when there is none.
std::string BearerToken(const std::string& authorization);

} // namespace vqserverd
