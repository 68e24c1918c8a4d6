# What the engine needs to know about an installed whisper.cpp package: whether
# its header has voice-activity detection, and which of its shared libraries
# (whisper's and ggml's) must travel with the engine.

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
  murmelo_imported_link_closure(whisper targets)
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

# The shared libraries of whisper.cpp's own targets (whisper and the ggml::
# ones it links), as pairs "<file>|<soname>"; a static whisper.cpp has none.
function(murmelo_whisper_cpp_shared_libraries out)
  murmelo_imported_link_closure(whisper targets)
  set(libraries)
  foreach(dependency IN LISTS targets)
    if(NOT dependency STREQUAL "whisper" AND NOT dependency MATCHES "^ggml::")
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
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()
