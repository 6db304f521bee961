# Sourced by the Wine tests that show windows: `source display.sh XVFB_START` keeps $DISPLAY when
# it is set, else starts a private Xvfb with XVFB_START and leaves its PID in display_pid for the
# caller to kill.
display_pid=
if [ -z "${DISPLAY:-}" ]; then
    read -r DISPLAY display_pid < <("$1" 24 120) || { echo "no X display" >&2; exit 1; }
    export DISPLAY
fi
