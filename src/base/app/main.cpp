// The client's entry point: the toolkit creates the application object and runs it.
#include "base/app/vorlan_app.h"

wxIMPLEMENT_APP(VorlanApp);
