#!/bin/sh
# Starts the portable edition of VORLAN that lies next to this launcher: the program in
# App/vorlan, its settings and data in Data/.
here=$(cd "$(dirname "$0")" && pwd) || exit 1
PORTABLE_VORLAN=1
XDG_DATA_HOME="$here/Data"
VORLAN_LAUNCHERPATH="$here/$(basename "$0")"
VORLAN_RECOVERYPATH="$here/Data/recovery.ini"
export PORTABLE_VORLAN XDG_DATA_HOME VORLAN_LAUNCHERPATH VORLAN_RECOVERYPATH
exec "$here/App/vorlan" "$@"
