# Shared by the run and test scripts: installs what is missing, configures and builds.
set -euo pipefail

REPO_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"

install_packages()
{
    local wanted missing=()
    mapfile -t wanted < <(grep -v '^\s*#' "$REPO_DIR/scripts/packages.txt" | sed '/^\s*$/d')

    for pkg in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done

    if [ "${#missing[@]}" -eq 0 ]; then
        return
    fi

    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi

    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build BUILD_DIR [extra cmake args...]
configure_and_build()
{
    local build_dir="$1"
    shift
    cmake -S "$REPO_DIR" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$build_dir" --parallel "$JOBS"
}

# Window tests need a display; start a virtual one when there is none.
ensure_display()
{
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        return
    fi

    export DISPLAY=:97
    if ! pgrep -f "Xvfb $DISPLAY" >/dev/null 2>&1; then
        # -noreset keeps the atoms interned below after their client has gone.
        Xvfb "$DISPLAY" -screen 0 1600x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        sleep 1
    fi
    python3 "$REPO_DIR/scripts/x11_atoms.py"
}
