// The replicated lists' public header: the list manager, the lists, their observers, events and messages.
#pragma once

#include "mods/dlm/dlist_manager.h"
