# Sourced: a wine prefix of the build's own (build-windows/wine), made ready before any
# Windows program runs. wine's services outlive the program that started them and would
# hold the caller's output pipe open (a build or test run would never end), so the server
# is started first, apart, with its input and output on /dev/null; stop it with
# `wineserver -k` when done.
export WINEPREFIX="$PWD/build-windows/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no prompt for wine's .NET and browser
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true  # fails when already running
wine cmd /c exit </dev/null >/dev/null 2>&1
