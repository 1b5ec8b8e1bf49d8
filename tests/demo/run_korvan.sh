#!/usr/bin/env bash
# Writes the demo set into a fresh folder, starts the game there with no display and a fresh
# settings folder, asks it to quit with SIGTERM once it has run its screens a few seconds, and
# expects a clean exit with no message on stderr.
#
# Every wait is a condition with a generous bound: on a loaded machine the start can take many
# seconds, and the signal may then come while a screen is still loading, which must end the game
# all the same.
set -u
tool="$1"; game="$2"; folder="$3"
rm -rf "$folder" && mkdir -p "$folder/config" "$folder/run" || exit 1
"$tool" demo "$folder/game" > "$folder/demo.log" 2>&1 || { cat "$folder/demo.log"; exit 1; }
cd "$folder/game" || exit 1
# A runtime folder of its own: the single-instance lock must not meet a game that runs elsewhere.
XDG_CONFIG_HOME="$folder/config" XDG_RUNTIME_DIR="$folder/run" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  ALSOFT_DRIVERS=null "$game" > "$folder/stdout.log" 2> "$folder/stderr.log" &
pid=$!

ended_early() {
  wait "$pid"; echo "korvan ended by itself with $? before SIGTERM"; cat "$folder/stderr.log"; exit 1
}
# The settings file is written by the first start, before the first screen loads.
for _ in $(seq 1 600); do
  [ -e "$folder/config/korvan/registry" ] && break
  kill -0 "$pid" 2> /dev/null || ended_early
  sleep 0.1
done
[ -e "$folder/config/korvan/registry" ] || { kill -KILL "$pid"; echo "korvan wrote no settings within 60 s"; exit 1; }
# A few seconds of screens: on an idle machine the start screen has gone on to the main menu.
sleep 5
kill -0 "$pid" 2> /dev/null || ended_early

kill -TERM "$pid"
for _ in $(seq 1 600); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2> /dev/null; then
  kill -KILL "$pid"; echo "korvan did not end within 60 s of SIGTERM"; exit 1
fi
wait "$pid"; status=$?
if [ "$status" -ne 0 ]; then echo "korvan exited with $status"; cat "$folder/stderr.log"; exit 1; fi
if [ -s "$folder/stderr.log" ]; then echo "korvan wrote to stderr:"; cat "$folder/stderr.log"; exit 1; fi
echo "korvan ran the demo set and ended cleanly"
