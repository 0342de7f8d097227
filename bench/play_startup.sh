#!/usr/bin/env bash
# velo play's whole start against /bin/true and a C++ hello-world; see play_startup.py.
#   bench/play_startup.sh [BUILD_DIR] [RUNS]     (default: build, 50)
exec python3 "$(dirname "$0")/play_startup.py" "$@"
