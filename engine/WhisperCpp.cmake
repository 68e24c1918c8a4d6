# Finding an installed whisper.cpp and what the engine needs to know about it.
# whisper.cpp's own package file is not used: up to 1.9.2 it checks a bin/
# folder that a build without examples does not install, and before 1.8.4 it
# names none of ggml's libraries. whisper's header and library are looked up
# directly, ggml through its own package file, which every release installs.
# A broken install can stop a configure with a fatal error, so whatever it
# does is first tried in a scratch configure (whisper_cpp_probe/).

# Looks for whisper's header and library, without caching, so a changed
# CMAKE_PREFIX_PATH counts at once. Sets <prefix>_INCLUDE_DIR and <prefix>_LIBRARY.
macro(murmelo_locate_whisper_cpp prefix)
  find_path(${prefix}_INCLUDE_DIR whisper.h NO_CACHE)
  if(${prefix}_INCLUDE_DIR)
    get_filename_component(${prefix}_INCLUDE_DIR "${${prefix}_INCLUDE_DIR}" ABSOLUTE)
  endif()
  find_library(${prefix}_LIBRARY whisper NO_CACHE)
endmacro()

# Creates the imported target murmelo::whisper_cpp over whisper's header folder
# and library, linking ggml's targets, found beside whisper or on the search
# path (a ggml installed apart). A ggml built with GGML_BACKEND_DL links no
# backend; its backend modules are listed in the target's property
# MURMELO_GGML_BACKEND_MODULES. Sets `problem_out` to what is missing, if anything.
function(murmelo_import_whisper_cpp include_dir library problem_out)
  get_filename_component(library_dir "${library}" DIRECTORY)
  find_package(ggml CONFIG QUIET HINTS "${library_dir}/cmake")
  if(NOT ggml_FOUND OR NOT TARGET ggml::ggml OR NOT TARGET ggml::ggml-base)
    set(${problem_out} "ggml, which it needs, was not found; a ggml installed apart must be on CMAKE_PREFIX_PATH too" PARENT_SCOPE)
    return()
  endif()
  set(modules)
  if(GGML_BACKEND_DL)
    # Installed to GGML_BACKEND_DIR when set, else to the prefix's bin/.
    foreach(backend IN LISTS GGML_AVAILABLE_BACKENDS)
      unset(module)
      find_file(module lib${backend}${CMAKE_SHARED_MODULE_SUFFIX} NO_CACHE NO_DEFAULT_PATH
        PATHS ${GGML_BACKEND_DIR} "${PACKAGE_PREFIX_DIR}/bin" "${GGML_LIB_DIR}")
      if(NOT module)
        set(${problem_out} "ggml loads its backends at run time (GGML_BACKEND_DL), but its backend lib${backend}${CMAKE_SHARED_MODULE_SUFFIX} was not found" PARENT_SCOPE)
        return()
      endif()
      list(APPEND modules "${module}")
    endforeach()
  endif()
  find_package(Threads REQUIRED)
  add_library(murmelo::whisper_cpp UNKNOWN IMPORTED)
  set_target_properties(murmelo::whisper_cpp PROPERTIES
    IMPORTED_LOCATION "${library}"
    IMPORTED_LINK_INTERFACE_LANGUAGES CXX
    INTERFACE_INCLUDE_DIRECTORIES "${include_dir};${GGML_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "ggml::ggml;ggml::ggml-base;Threads::Threads"
    MURMELO_GGML_BACKEND_MODULES "${modules}")
  set(${problem_out} "" PARENT_SCOPE)
endfunction()

# `target` and the imported targets its link interface reaches, depth first.
function(murmelo_imported_link_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" current "${current}")
    if(NOT TARGET "${current}" OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Compiles a use of the VAD fields against the package's headers alone. The
# check neither links nor inherits the targets' usage requirements: ggml's
# targets carry C compile features that a C++-only check project cannot honour.
function(murmelo_check_whisper_cpp_vad result)
  murmelo_imported_link_closure(murmelo::whisper_cpp targets)
  set(include_dirs)
  foreach(target IN LISTS targets)
    get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
      list(FILTER dirs EXCLUDE REGEX "\\$<")
      list(APPEND include_dirs ${dirs})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES include_dirs)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_INCLUDES ${include_dirs})
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  check_cxx_source_compiles([[
    #include <whisper.h>
    void use_vad() {
      whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
      params.vad = true;
      params.vad_model_path = "vad.bin";
    }]] MURMELO_WHISPER_CPP_HAS_VAD)
  set(${result} ${MURMELO_WHISPER_CPP_HAS_VAD} PARENT_SCOPE)
endfunction()

# The shared libraries of whisper.cpp (whisper and the ggml:: targets it links)
# and ggml's backend modules, as pairs "<file>|<name to load it by>"; a static
# whisper.cpp has none. A library built without a version (ggml up to 1.8.2)
# has its plain file name as soname.
function(murmelo_whisper_cpp_shared_libraries out)
  murmelo_imported_link_closure(murmelo::whisper_cpp targets)
  set(libraries)
  foreach(dependency IN LISTS targets)
    if(NOT dependency STREQUAL "murmelo::whisper_cpp" AND NOT dependency MATCHES "^ggml::")
      continue()
    endif()
    get_target_property(type ${dependency} TYPE)
    if(NOT type MATCHES "^(SHARED|UNKNOWN)_LIBRARY$")
      continue()
    endif()
    get_target_property(location ${dependency} IMPORTED_LOCATION)
    get_target_property(configurations ${dependency} IMPORTED_CONFIGURATIONS)
    if(NOT location AND configurations)
      list(GET configurations 0 configuration)
      get_target_property(location ${dependency} IMPORTED_LOCATION_${configuration})
    endif()
    # A static archive has no dynamic section, so no soname.
    execute_process(COMMAND ${CMAKE_READELF} --dynamic "${location}"
      OUTPUT_VARIABLE dynamic_section ERROR_QUIET)
    if(dynamic_section MATCHES "\\(SONAME\\)[^[]*\\[([^]]+)\\]")
      set(soname ${CMAKE_MATCH_1})
      file(REAL_PATH "${location}" file)
      list(APPEND libraries "${file}|${soname}")
    endif()
  endforeach()
  get_target_property(modules murmelo::whisper_cpp MURMELO_GGML_BACKEND_MODULES)
  foreach(module IN LISTS modules)
    get_filename_component(name "${module}" NAME)
    list(APPEND libraries "${module}|${name}")
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# The first error a configure or build printed, on one line.
function(murmelo_first_error text out)
  string(REGEX MATCH "CMake Error[^\n]*:\n(([ \t]+[^\n]*\n|\n)+)" block "${text}\n")
  if(block)
    string(REGEX REPLACE "\nCall Stack.*" "" block "${CMAKE_MATCH_1}")
  else()
    string(REGEX MATCH "[^\n]*(error|undefined reference|recompile with)[^\n]*" block "${text}")
  endif()
  string(REGEX REPLACE "[ \t\n]+" " " block "${block}")
  string(STRIP "${block}" block)
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

# Tries whisper.cpp in a scratch configure and build: imports it with ggml,
# checks its header has voice-activity detection and links a shared library
# against it. Sets `reason` to what is wrong, empty when it is usable, and
# `ggml_dir_out` to the ggml package's folder it used.
function(murmelo_probe_whisper_cpp include_dir library reason ggml_dir_out)
  set(dir ${CMAKE_BINARY_DIR}/whisper-cpp-probe)
  file(REMOVE_RECURSE ${dir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/whisper_cpp_probe -B ${dir}
      -G "${CMAKE_GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}"
      "-DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}"
      "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}" "-DCMAKE_PREFIX_PATH=${CMAKE_PREFIX_PATH}"
      "-DWHISPER_CPP_INCLUDE_DIR=${include_dir}" "-DWHISPER_CPP_LIBRARY=${library}"
    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT failed)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir}
      RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  endif()
  set(${ggml_dir_out} "" PARENT_SCOPE)
  if(failed)
    murmelo_first_error("${output}" first_error)
    if(output MATCHES "recompile with -fPIC")
      set(first_error "its static libraries were built without position-independent code, which the engine (a shared library) needs; build whisper.cpp with -DCMAKE_POSITION_INDEPENDENT_CODE=ON")
    endif()
    set(${reason} "${first_error}" PARENT_SCOPE)
    return()
  endif()
  include(${dir}/ggml-dir.cmake)
  set(${reason} "" PARENT_SCOPE)
  set(${ggml_dir_out} "${probed_ggml_dir}" PARENT_SCOPE)
endfunction()

# Looks for whisper.cpp and, when it is usable, creates murmelo::whisper_cpp and
# sets `usable_out`. What makes it unusable is said in one warning, or is an
# error when MURMELO_WITH_WHISPER_CPP is ON.
function(murmelo_find_whisper_cpp usable_out)
  set(${usable_out} OFF PARENT_SCOPE)
  if(MURMELO_WITH_WHISPER_CPP STREQUAL "AUTO")
    set(severity WARNING)
    set(outcome "The on-device engine is left out.")
  else()
    set(severity FATAL_ERROR)
    set(outcome "(MURMELO_WITH_WHISPER_CPP is ON)")
  endif()
  murmelo_locate_whisper_cpp(whisper_cpp)
  if(NOT whisper_cpp_INCLUDE_DIR AND NOT whisper_cpp_LIBRARY)
    if(severity STREQUAL "FATAL_ERROR")
      message(FATAL_ERROR "MURMELO_WITH_WHISPER_CPP is ON but no whisper.cpp was found (point CMAKE_PREFIX_PATH at its install)")
    endif()
    message(STATUS "No whisper.cpp found: the on-device engine is left out")
    return()
  endif()
  if(NOT whisper_cpp_INCLUDE_DIR)
    set(reason "its library ${whisper_cpp_LIBRARY} was found but not its header whisper.h")
  elseif(NOT whisper_cpp_LIBRARY)
    set(reason "its header ${whisper_cpp_INCLUDE_DIR}/whisper.h was found but not its library libwhisper")
  else()
    murmelo_probe_whisper_cpp("${whisper_cpp_INCLUDE_DIR}" "${whisper_cpp_LIBRARY}" reason ggml_dir)
  endif()
  if(reason)
    message(${severity} "whisper.cpp cannot be used: ${reason}. ${outcome}")
    return()
  endif()
  # The probe found ggml there: libraries or a folder kept from an earlier
  # configure must not win (ggml's package files before 1.9.3 keep them).
  set(ggml_DIR "${ggml_dir}" CACHE PATH "ggml's package folder" FORCE)
  get_cmake_property(cached CACHE_VARIABLES)
  list(FILTER cached INCLUDE REGEX "^GGML_.*LIBRARY$")
  foreach(variable IN LISTS cached)
    unset(${variable} CACHE)
  endforeach()
  murmelo_import_whisper_cpp("${whisper_cpp_INCLUDE_DIR}" "${whisper_cpp_LIBRARY}" problem)
  if(problem)
    message(FATAL_ERROR "whisper.cpp changed while it was looked at: ${problem}")
  endif()
  message(STATUS "whisper.cpp: ${whisper_cpp_LIBRARY} with ggml from ${ggml_dir}")
  set(${usable_out} ON PARENT_SCOPE)
endfunction()
