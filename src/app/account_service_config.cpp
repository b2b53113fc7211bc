// AccountServiceFromSystemSettings: reading the account service's keys of the system settings.
#include "app/account_service_config.h"

#include "app/system_settings.h"

// Fills a fresh settings record with one GetValue lookup per field and passes each text on as it
// comes, so neither the form of the address nor the presence of the named files is tested here.
AccountServiceSettings AccountServiceFromSystemSettings(const SystemSettings& system)
{
    AccountServiceSettings settings;
    settings.baseUrl = system.GetValue("account-service-url");
    settings.caCertificateFile = system.GetValue("account-service-ca");
    settings.clientCertificateFile = system.GetValue("account-service-certificate");
    settings.clientKeyFile = system.GetValue("account-service-key");
    settings.passPhraseFile = system.GetValue("account-service-key-passphrase");
    settings.defaultDomain = system.GetValue("sip-default-domain");
    return settings;
}
