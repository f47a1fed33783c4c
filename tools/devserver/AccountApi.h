#pragma once
// The stand-in's REST calls, under "/v1" or without it: guest sign-in, the account, its name and avatar,
// its deletion, the wallet link (which a local server cannot check), the economy, and the analytics batches
// (handed to the capture). A known path asked with another method answers 405; a reply goes out only once
// the accounts file holds what it confirms (503 when it cannot).
#include <string>

#include "AccountStore.h"
#include "ServerTransport.h"
#include "engine/core/Json.h"

class AnalyticsCapture;
class PlayRooms;
class RuleCores;

class AccountApi {
public:
    AccountApi(AccountStore& store, const RuleCores& cores, AnalyticsCapture& capture, PlayRooms& rooms);

    HttpResponseOut handle(const HttpRequestIn& req);

private:
    HttpResponseOut _route(const std::string& method, const std::string& path, DevAccount* acc,
                           const engine::Json& body);
    // The calls on the signed-in account ("/me..."); acc is that account.
    HttpResponseOut _me(const std::string& method, const std::string& path, DevAccount& acc,
                        const engine::Json& body);
    engine::Json _account_json(const DevAccount& a) const;

    AccountStore& _store;
    const RuleCores& _cores;
    AnalyticsCapture& _capture;
    PlayRooms& _rooms;
};
