#!/usr/bin/env bash
# Writes the demo set into a fresh folder, starts the game there with no display and a fresh
# settings folder, asks it to quit with SIGTERM after a few seconds (the start screen has gone
# on to the main menu by then), and expects a clean exit with no message on stderr.
set -u
tool="$1"; game="$2"; folder="$3"
rm -rf "$folder" && mkdir -p "$folder/config" || exit 1
"$tool" demo "$folder/game" > "$folder/demo.log" 2>&1 || { cat "$folder/demo.log"; exit 1; }
cd "$folder/game" || exit 1
XDG_CONFIG_HOME="$folder/config" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
  "$game" > "$folder/stdout.log" 2> "$folder/stderr.log" &
pid=$!
sleep 5
if ! kill -0 "$pid" 2> /dev/null; then
  wait "$pid"; echo "korvan ended by itself with $? before SIGTERM"; cat "$folder/stderr.log"; exit 1
fi
kill -TERM "$pid"
for _ in $(seq 1 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2> /dev/null; then
  kill -KILL "$pid"; echo "korvan did not end within 10 s of SIGTERM"; exit 1
fi
wait "$pid"; status=$?
if [ "$status" -ne 0 ]; then echo "korvan exited with $status"; cat "$folder/stderr.log"; exit 1; fi
if [ -s "$folder/stderr.log" ]; then echo "korvan wrote to stderr:"; cat "$folder/stderr.log"; exit 1; fi
echo "korvan ran the demo set and ended cleanly"
