find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Svg Test DBus)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(Qt6Keychain REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
pkg_check_modules(X11LIBS REQUIRED IMPORTED_TARGET x11 xi xtst)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
qcoro_enable_coroutines()

# Sources of a layer are every .cpp below its folder, minus the per-OS backends,
# which each layer adds itself.
function(murmelo_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  list(FILTER found EXCLUDE REGEX "/(linux|macos)/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()
