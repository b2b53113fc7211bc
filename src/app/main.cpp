// The client's entry point: the toolkit creates the application object and runs it.
#include "app/vorlan_app.h"

wxIMPLEMENT_APP(VorlanApp);
