// The wallet-adapter plugin of a Solana wallet kit as the wallet service sees it: the calls it makes, by
// their names in the plugin. Byte lists are carried in std::string.
#pragma once

#include <memory>
#include <string>

class WalletPlugin {
public:
    virtual ~WalletPlugin() = default;

    virtual void clearStateFullReset() = 0;
    virtual void clearState() = 0;
    virtual void setAuthToken(const std::string& token) = 0;

    // Starts a sign-in with a signed message.
    virtual void connectWalletSiws(int cluster, const std::string& identity_uri, const std::string& icon_path,
                                   const std::string& app_name, const std::string& domain,
                                   const std::string& statement) = 0;
    // 0 pending, 1 done, anything else failed.
    virtual int getSiwsStatus() = 0;
    virtual std::string getSiwsPublicKey() = 0;  // bytes, empty when none
    virtual std::string getConnectedKeyBase58() = 0;
    virtual std::string getSiwsSignature() = 0;      // bytes
    virtual std::string getSiwsSignedMessage() = 0;  // bytes
    virtual std::string getSiwsAccountLabel() = 0;

    // Starts an authorization.
    virtual void connectWallet(int cluster, const std::string& identity_uri, const std::string& icon_path,
                               const std::string& app_name) = 0;
    virtual std::string getConnectedKey() = 0;  // bytes, empty when none
    virtual std::string getAuthToken() = 0;     // "" or "<null>" when none
    virtual int getConnectionStatus() = 0;

    // Starts a payment.
    virtual void signAndSendTransaction(const std::string& tx) = 0;
    virtual int getSignAndSendStatus() = 0;
    virtual std::string getSignAndSendResult() = 0;

    // The platform's plugin registered under `name`; nullptr when this build carries none (every desktop
    // build: there is no wallet app to talk to).
    static std::unique_ptr<WalletPlugin> find(const std::string& name);
};
