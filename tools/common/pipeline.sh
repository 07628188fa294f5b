# shellcheck shell=bash
# Shell functions the tools' pipelines share. Source it after setting REPO (the checkout), WORK
# (the work folder), JOBS (the parallelism) and START (=$SECONDS at the start).

# Prints a step's name and the seconds since the start.
step()
{
    printf '\n== %s (%d s)\n' "$1" $((SECONDS - START))
}

# Installs those of the packages that are not installed yet, with sudo unless root.
install_missing()
{
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ "${#missing[@]}" -eq 0 ] && return
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Installs the build's own packages (scripts/packages.txt) and the ones given, then makes WORK.
install_packages()
{
    local build_packages
    mapfile -t build_packages < <(grep -v '^\s*#' "$REPO/scripts/packages.txt" | sed '/^\s*$/d')
    install_missing "${build_packages[@]}" "$@"
    mkdir -p "$WORK"
}

# Configures the tools' build in WORK/build, without the tests and benchmarks.
configure_tools()
{
    cmake -S "$REPO" -B "$WORK/build" -DCMAKE_BUILD_TYPE=Release -DVK05_BUILD_TOOLS=ON \
        -DBUILD_TESTING=OFF -DVK05_BUILD_BENCHMARKS=OFF > "$WORK/configure.log" 2>&1 \
        || { tail -40 "$WORK/configure.log"; exit 1; }
}

# Builds the one tool target; its log is WORK/build.log.
build_tool()
{
    cmake --build "$WORK/build" --parallel "$JOBS" --target "$1" > "$WORK/build.log" 2>&1 \
        || { tail -40 "$WORK/build.log"; exit 1; }
}
