// The account service's request and answer records and the interface that receives its results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An account-creation request: the person's names, the wanted user name (kept in lower
// case), the password, the e-mail address and the language code.
class CreateUser
{
public:
    CreateUser() = default;
    CreateUser(const std::string& firstName, const std::string& lastName, const std::string& nickName,
               const std::string& userName, const std::string& password, const std::string& email,
               const std::string& language);

    void SetLanguage(const std::string& language) { language_ = language; }

    const std::string& GetFirstName() const { return firstName_; }
    const std::string& GetLastName() const { return lastName_; }
    const std::string& GetNickName() const { return nickName_; }
    const std::string& GetUserName() const { return userName_; }
    const std::string& GetPassword() const { return password_; }
    const std::string& GetEmail() const { return email_; }
    const std::string& GetLanguage() const { return language_; }

private:
    std::string firstName_;
    std::string lastName_;
    std::string nickName_;
    std::string userName_;
    std::string password_;
    std::string email_;
    std::string language_;
};

// A user-name suggestion request: the person's names and the language code.
struct SuggestUser
{
    std::string firstName;
    std::string lastName;
    std::string nickName;
    std::string language;
};

// The SIP settings of an account the service created or imported.
struct SipConfigData
{
    std::string userName;
    std::string authId;
    std::string password;
    std::string domain;
    std::string registrar;
    std::string proxy;
    int32_t port = 0;
    int32_t expires = -1;
    int32_t refresh = -1;

    // User name "@" domain (no "sip:"); logs when either part is missing.
    std::string GetSipAddress() const;
};

struct SuggestResponse
{
    int32_t returnCode = 0;
    std::string text;
    std::vector<std::string> names;
    std::string domain;
};

// The answer to a creation or an import.
struct ImportResponse
{
    int32_t returnCode = 0;
    std::string text;
    SipConfigData data;
};

// The three kinds of request; results are routed by them.
enum class AccountRequestKind
{
    Suggest = 0,
    Create = 1,
    Import = 2
};

// Receives each request's result exactly once (or not at all when the request was removed
// first), in the GUI thread. cookie names the request the result belongs to.
class VeskObserver
{
public:
    virtual ~VeskObserver() = default;
    virtual void SuggestUserNameResult(int32_t cookie, const SuggestResponse& response)
    {
        (void)cookie, (void)response;
    }
    virtual void CreateAccountResult(int32_t cookie, const ImportResponse& response)
    {
        (void)cookie, (void)response;
    }
    virtual void ImportAccountResult(int32_t cookie, const ImportResponse& response)
    {
        (void)cookie, (void)response;
    }
    // The request failed before a usable answer was read: the translated message and the
    // failure code (4000 + transport result, 3000 + HTTP status, 5700-5740 unreadable answer).
    virtual void RequestFailed(int32_t cookie, AccountRequestKind kind, const std::string& message,
                               int32_t code)
    {
        (void)cookie, (void)kind, (void)message, (void)code;
    }
};
