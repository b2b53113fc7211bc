// AccountServiceFromSystemSettings: the account service's address and certificate files from the system
// settings file.
#pragma once

#include "gui/sip/vesk_controller.h"

class SystemSettings;

// The keys "account-service-url" (https://host[:port]), "account-service-ca" (the CA that
// signs the service's certificate), "account-service-certificate" and "account-service-key"
// (the client certificate and its private key, the key file of mode 0600),
// "account-service-key-passphrase" (a file of mode 0600 holding the key's pass phrase, when
// the key has one) and "sip-default-domain". Unset keys stay empty: then no request reaches
// a service and the user is told the service is not reachable.
AccountServiceSettings AccountServiceFromSystemSettings(const SystemSettings& system);
