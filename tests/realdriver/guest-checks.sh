#!/bin/sh
# The checks that run inside the bench's guest, against the real ftdi_sio driver. Lines starting
# with @@ are for the host (tests/realdriver/bench.py): PASS and FAIL are results, REQ asks it to
# pull or plug the adapter or to look at what the emulator received, PICTURE is a window's.
failures=0
pass() { echo "@@PASS $*"; }
fail() { echo "@@FAIL $*"; failures=$((failures + 1)); }
check() {  # text, command...: one result
  text=$1; shift
  if "$@"; then pass "$text"; else fail "$text"; fi
}
req() { echo "@@REQ $*"; }
within() {  # seconds, command...: true once the command is, false after the time
  tenths=$(($1 * 10)); shift
  while [ $tenths -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tenths=$((tenths - 1))
  done
  return 1
}
gone() { [ ! -e "$1" ]; }
traced() {  # how many lines of the program's trace hold the text
  count=$(grep -c -- "$1" "$trace" 2>/dev/null)
  echo "${count:-0}"
}
traced_more() { [ "$(traced "$1")" -gt "$2" ]; }
alive() {  # the program runs, and is not stuck in the kernel (a moment there is no hang)
  stuck=0
  for sample in 1 2 3 4 5; do
    kill -0 "$program" 2>/dev/null || return 1
    grep -q '^State:.*(D' /proc/"$program"/status && stuck=$((stuck + 1))
    sleep 0.1
  done
  [ $stuck -lt 5 ]
}
ended_with_0() {  # [seconds]: the program ends within them (10) with status 0
  within "${1:-10}" gone /proc/"$program" || return 1
  wait "$program"
  status=$?
  echo "@@ status $status"
  [ "$status" = 0 ]
}
# Pulls the adapter (or the host pulls and plugs it as one step) and waits for the program to
# notice: the device node goes, the trace says the dongle was lost, the program still runs.
lose_dongle() {  # request, node
  lost=$(traced "Dongle lost $2")
  req "$1"
  check "$1: $2 leaves the guest" within 5 gone "$2"
  check "$1: the program notices the loss of $2" within 5 traced_more "Dongle lost $2" "$lost"
  check "$1: the program still runs and waits in no uninterruptible call" alive
}
# Waits for the program to find the dongle again on Node and asks the host whether the console's
# measures and the resistance table reach the emulator again.
found_again() {  # what, node, connections before
  check "$1: the dongle is found again on $2" \
    within 30 traced_more "Connection done $2" "$3"
  check "$1: the console's measures start again" within 20 traced_more "3E130001010021" "$measures"
  measures=$(traced "3E130001010021")
  req "streaming $1"
  sleep 4
}

export HOME=/root XDG_CONFIG_HOME=/tmp/config XDG_RUNTIME_DIR=/tmp/run
export QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH=/usr/lib/x86_64-linux-gnu:/lib/x86_64-linux-gnu
export QT_PLUGIN_PATH=/usr/lib/x86_64-linux-gnu/qt6/plugins
dongle=/dev/ttyUSB0

bound() { [ "$(basename "$(readlink /sys/class/tty/ttyUSB0/device/driver)")" = ftdi_sio ]; }
check "the adapter is bound by ftdi_sio as $dongle" within 20 bound

trimora --list-ports >/tmp/list 2>&1
cat /tmp/list
for text in "$dongle" ftdi_sio 0403 6001 QEMU "QEMU USB SERIAL" FT12345 "this user may open it"; do
  check "--list-ports shows '$text'" grep -q -- "$text" /tmp/list
done

# The program as a technician starts it: no --port, so it finds the dongle by probing. The
# helper opens the adapter first, so that its own opening does not raise DTR after the program's.
line-settings $dongle /tmp/look-at-lines >/tmp/settings 2>&1 &
helper=$!
trace=/tmp/trace-1
trimora --trace $trace >/tmp/program-1.log 2>&1 &
program=$!
measures=0
check "the program finds the dongle on $dongle by probing" \
  within 60 traced_more "Connection done $dongle" 0
check "the start-up sequence: the console joins and its measures start" \
  within 20 traced_more "3E130001010021" 0
measures=$(traced "3E130001010021")
req "streaming at start"
touch /tmp/look-at-lines
wait $helper
settings=$(cat /tmp/settings)
echo "@@ line settings on $dongle: $settings"
check "the adapter has the settings the program asked for (115200 8N1, RTS/CTS handshake)" \
  test "${settings%% lines=*}" = "115200 8N1 crtscts clocal cread -ixon"
lines=${settings##* lines=}
check "the adapter's RTS is up (handshake) and its DTR down, as the program asked" \
  test "${lines#RTS,}" != "$lines" -a "${lines#*DTR}" = "$lines"
sleep 4

done_before=$(traced "Connection done $dongle")
lose_dongle unplug $dongle
sleep 5
req replug
found_again "replugged after 5 s" $dongle "$done_before"
# Here the kernel announces the adapter's comings and goings: the search listens to them and
# looks on no timer.
check "the search hears the kernel's device events" \
  traced_more "device events: heard from the kernel" 0
check "the search does not look every second" test "$(traced "looking every second")" = 0

done_before=$(traced "Connection done $dongle")
lose_dongle unplug-replug $dongle
found_again "replugged at once" $dongle "$done_before"

# Another adapter takes ttyUSB0 while the dongle is out: the dongle comes back as ttyUSB1.
done_before=$(traced "Connection done /dev/ttyUSB1")
lose_dongle unplug $dongle
req plug-other
check "another adapter takes $dongle" within 10 test -e $dongle
req replug
check "the dongle comes back as /dev/ttyUSB1" within 10 test -e /dev/ttyUSB1
found_again "back under another number" /dev/ttyUSB1 "$done_before"

lose_dongle unplug /dev/ttyUSB1
sleep 1
kill -TERM "$program"
check "closed while the adapter is gone: the program ends with status 0" ended_with_0

# Closed while it searches: the other adapter (it answers nothing) is the port tried first, and
# the signal comes as its probe is sent.
trace=/tmp/trace-2
trimora --port $dongle --trace $trace >/tmp/program-2.log 2>&1 &
program=$!
check "the program probes $dongle" within 30 traced_more "->3E0A" 0
kill -TERM "$program"
check "closed while it probes: the program ends with status 0" ended_with_0

# What the window shows, streaming and after the pull: a picture as --quit-after closes it, sent to
# the host, which looks for the arrow.
send_picture() {  # name, file
  echo "@@PICTURE $1 $(base64 -w 0 "$2" 2>/dev/null)"
}
picture_run() {  # run, name, what to do while it runs
  trace=/tmp/trace-$1
  trimora --port /dev/ttyUSB1 --trace $trace --quit-after 16 --screenshot /tmp/$2.png \
    >/tmp/program-$1.log 2>&1 &
  program=$!
  check "$2: the dongle is found on /dev/ttyUSB1" within 14 traced_more "Connection done" 0
  measures=0
  check "$2: the console's measures start" within 14 traced_more "3E130001010021" 0
  "$3"
  check "$2: the program closes after --quit-after with status 0" ended_with_0 20
  send_picture "$2" /tmp/$2.png
}
nothing() { :; }
pull() { lose_dongle unplug /dev/ttyUSB1; }
req replug
check "the dongle is back as /dev/ttyUSB1" within 10 test -e /dev/ttyUSB1
picture_run 3 streaming nothing
picture_run 4 unplugged pull

# What the program said, for the console's log.
for run in 1 2 3 4; do
  echo "the program's output, run $run:"
  cat /tmp/program-$run.log
done
if [ $failures -gt 0 ]; then
  for run in 1 2 3 4; do
    echo "@@ the program's trace, run $run:"
    cat /tmp/trace-$run
  done
fi
exit $failures
