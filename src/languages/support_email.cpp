// The support e-mail address the build was configured with.
#include "languages/text_tables.h"

const char* const kSupportEmail = VORLAN_SUPPORT_EMAIL;
